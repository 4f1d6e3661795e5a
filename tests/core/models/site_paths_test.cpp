/*
 * Covers the checks that turn raw text into a document root, a validation file or a rule file. A
 * root is checked on its own first, and the two file types are then checked against it, which
 * gives either a value with a ready path or an error. Tables pair inputs with the expected path or
 * refusal, and for validation files the exact error text also shows which rule decided when an
 * input breaks more than one.
 */
#include "core/models/site_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "util/text.hpp"

namespace core::models {
namespace {

// Only the checkers make these: no text becomes a place to write without passing one.
static_assert(!std::is_constructible_v<DocumentRoot, std::string>);
static_assert(!std::is_constructible_v<ValidationFile, std::string>);
// Holding a checked root is not enough either: the location itself still has to pass
// ValidationFile::Check.
static_assert(!std::is_constructible_v<ValidationFile, const DocumentRoot&, std::string>);
static_assert(!std::is_constructible_v<RuleFile, std::string>);

// Meant for roots known to be acceptable, as a refused one has no value to hand out; refusals are
// tested through DocumentRoot::Check itself.
DocumentRoot Root(const std::string& text) { return DocumentRoot::Check(text).value(); }

// Dots and repeated slashes are resolved before the place is judged:
// "//.well-known/./pki-validation//abc.txt" ends up in /.well-known/pki-validation, and
// ".well-known/x/../abc.txt" directly in /.well-known. "a/../abc.txt" stays inside the root yet is
// refused, because it resolves to /abc.txt.
TEST(SitePaths, ValidationFileGoesStrictlyBelowTheDocumentRoot) {
  struct Case {
    std::string root;
    // A std::string rather than a C string, so that a row can hold a NUL byte: the explicit length
    // 8 keeps the ".txt" after it, where a plain literal would end at "abc".
    std::string location;
    std::string dir;   // empty: refused
    std::string file;  // or the error text when refused
  };
  const std::string well_known = "/home/user/public_html/.well-known/pki-validation";
  // The texts show which rule speaks first. "../../../etc/passwd" is refused for leaving the root,
  // not for missing /.well-known/, and "abc%00.txt" for its NUL byte. "x/%2e%2e/%2E%2E/y" decodes
  // to "x/../../y", which climbs one level above the root. "sub/.." resolves to the root itself
  // while "a/b/.." resolves to the directory a, so the two get different errors.
  const Case cases[] = {
      {"/home/user/public_html", "/.well-known/pki-validation/abc.txt", well_known, "abc.txt"},
      {"/home/user/public_html", ".well-known/pki-validation/abc.txt", well_known, "abc.txt"},
      {"/home/user/public_html/", "//.well-known/./pki-validation//abc.txt", well_known, "abc.txt"},
      {"/home/user/public_html", ".well-known/x/../abc.txt", "/home/user/public_html/.well-known", "abc.txt"},
      {"/", ".well-known/abc", "/.well-known", "abc"},
      {"/home/user/public_html", ".well-known/pki-validation/ABC.TXT", well_known, "ABC.TXT"},
      // Nothing the web server runs or obeys: only inert names below /.well-known/.
      {"/home/user/public_html", "a/../abc.txt", "",
       "validation file location \"a/../abc.txt\" is not below /.well-known/"},
      {"/home/user/public_html", "index.php", "", "validation file location \"index.php\" is not below /.well-known/"},
      {"/home/user/public_html", ".htaccess", "", "validation file location \".htaccess\" is not below /.well-known/"},
      {"/home/user/public_html", ".user.ini", "", "validation file location \".user.ini\" is not below /.well-known/"},
      {"/home/user/public_html", "cgi-bin/run.cgi", "",
       "validation file location \"cgi-bin/run.cgi\" is not below /.well-known/"},
      {"/home/user/public_html", ".well-known/pki-validation/x.php", "",
       "validation file location \".well-known/pki-validation/x.php\" names a file of a kind the web server may run "
       "or obey; only .txt or no extension is written"},
      {"/home/user/public_html", ".well-known/pki-validation/x.txt.php", "",
       "validation file location \".well-known/pki-validation/x.txt.php\" names a file of a kind the web server may "
       "run or obey; only .txt or no extension is written"},
      {"/home/user/public_html", ".well-known/pki-validation/.htaccess", "",
       "validation file location \".well-known/pki-validation/.htaccess\" has a name that is not plain: "
       "\".htaccess\""},
      {"/home/user/public_html", ".well-known/.hidden/x.txt", "",
       "validation file location \".well-known/.hidden/x.txt\" has a name that is not plain: \".hidden\""},
      {"/home/user/public_html", "", "", "validation file location is empty"},
      {"/home/user/public_html", "/", "", "validation file location is empty"},
      {"/home/user/public_html", "../../../etc/passwd", "",
       "validation file location \"../../../etc/passwd\" does not name a file below the document root "
       "\"/home/user/public_html\""},
      {"/home/user/public_html", "/a/../../public_html2/x", "",
       "validation file location \"/a/../../public_html2/x\" does not name a file below the document root "
       "\"/home/user/public_html\""},
      {"/home/user/public_html", "sub/..", "",
       "validation file location \"sub/..\" does not name a file below the document root "
       "\"/home/user/public_html\""},
      {"/", "./", "", "validation file location \"./\" does not name a file below the document root \"/\""},
      // The name is kept as it is; only its decoded reading is checked as well.
      {"/home/user/public_html", "/.well-known/pki-validation/a%41+b.txt", "",
       "validation file location \"/.well-known/pki-validation/a%41+b.txt\" has a name that is not plain: "
       "\"a%41+b.txt\""},
      {"/home/user/public_html", "x/%2e%2e/%2E%2E/y", "",
       "validation file location \"x/%2e%2e/%2E%2E/y\" does not name a file below the document root "
       "\"/home/user/public_html\""},
      {"/home/user/public_html", "/.well-known/pki-validation/", "",
       "validation file location \"/.well-known/pki-validation/\" names a directory, not a file"},
      {"/home/user/public_html", "a/.", "", "validation file location \"a/.\" names a directory, not a file"},
      {"/home/user/public_html", "a/b/..", "", "validation file location \"a/b/..\" names a directory, not a file"},
      {"/home/user/public_html", "a%2Fb%2F", "", "validation file location \"a%2Fb%2F\" names a directory, not a file"},
      {"/home/user/public_html", std::string("abc\0.txt", 8), "",
       "validation file location \"abc\\x00.txt\" holds a NUL byte"},
      {"/home/user/public_html", "abc%00.txt", "", "validation file location \"abc%00.txt\" holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + " + " + c.location);
    const auto file = ValidationFile::Check(Root(c.root), c.location);
    if (c.dir.empty()) {
      ASSERT_FALSE(file);
      EXPECT_EQ(file.error().text(), c.file);
    } else {
      ASSERT_TRUE(file) << file.error().text();
      EXPECT_EQ(file->Dir(), c.dir);
      EXPECT_EQ(file->Name(), c.file);
      // With the root "/" this is "/.well-known/abc", without a doubled slash at the front.
      EXPECT_EQ(file->Path(), c.dir + "/" + c.file);
    }
  }
}

// Relative text is refused, "./public_html" included, since a path built on it would depend on the
// working directory. The explicit length 11 in the last row keeps the "b" behind the NUL byte.
TEST(SitePaths, DocumentRootIsAnAbsolutePathWithoutNul) {
  const struct {
    std::string text;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {"/home/user/public_html/", ""},
      {"/", ""},
      {"", "document root \"\" is not an absolute path"},
      {"public_html", "document root \"public_html\" is not an absolute path"},
      {"./public_html", "document root \"./public_html\" is not an absolute path"},
      {std::string("/home/u/a\0b", 11), "document root \"/home/u/a\\x00b\" holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto root = DocumentRoot::Check(c.text);
    if (c.refusal.empty()) {
      ASSERT_TRUE(root) << root.error().text();
      // The text is kept as given, trailing slash included. Tidying happens when a file path is
      // built: the same root gives validation paths without a doubled slash.
      EXPECT_EQ(root->text(), c.text);
    } else {
      ASSERT_FALSE(root);
      EXPECT_EQ(root.error().text(), c.refusal);
    }
  }
}

// The name has to be a single path component: a slash, "..", an empty name or a NUL byte is
// refused, so the result stays directly in the root. ".htaccess" is accepted here, though a
// validation file may not carry that name.
TEST(SitePaths, RuleFileIsOneFileDirectlyInTheDocumentRoot) {
  struct Case {
    std::string root;
    std::string name;
    std::string path;  // empty: refused
  } cases[] = {
      {"/home/user/public_html", ".htaccess", "/home/user/public_html/.htaccess"},
      {"/home/user/public_html/./", ".htaccess", "/home/user/public_html/.htaccess"},
      {"/", ".htaccess", "/.htaccess"},
      {"/home/user/public_html", "../.bashrc", ""},
      {"/home/user/public_html", "conf/rules", ""},
      {"/home/user/public_html", "..", ""},
      {"/home/user/public_html", "", ""},
      {"/home/user/public_html", std::string(".htaccess\0x", 11), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + " + " + c.name);
    const auto file = RuleFile::Check(Root(c.root), c.name);
    if (c.path.empty()) {
      ASSERT_FALSE(file);
      // The refusals share one message. The name goes through util::Quote on this side too, so the
      // row with the NUL byte does not pin how that byte is written out.
      EXPECT_EQ(file.error().text(),
                "rule file name " + util::Quote(c.name) + " is not a file name in the document root");
    } else {
      ASSERT_TRUE(file) << file.error().text();
      // The path is tidied as well: the root "/home/user/public_html/./" leaves no trace of its
      // "/./".
      EXPECT_EQ(file->Path(), c.path);
    }
  }
}

}  // namespace
}  // namespace core::models

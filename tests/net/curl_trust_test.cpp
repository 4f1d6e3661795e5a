/*
 * Lays out small trust stores under a temporary root and checks which bundle and directory
 * FindTrustRoots picks from them. Build turns a Layout into real directories, files and links, and
 * the root is passed to the search in place of the machine's own. The two SSL_CERT variables are
 * pinned in both tests, because they override what the search finds.
 */
#include "net/curl_trust.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace net {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// A file system as a distribution lays out its trust store: bundles, directories and links.
struct Layout {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  std::vector<std::pair<std::string, std::string>> links;  // path, target
  // Both expectations are written without the temporary root; empty means that nothing may be
  // found.
  std::string want_file;
  std::string want_dir;
};

void Build(const std::string& root, const Layout& layout) {
  for (const auto& dir : layout.dirs) fs::create_directories(root + dir);
  for (const auto& file : layout.files) {
    fs::create_directories(fs::path(root + file).parent_path());
    testing_support::WriteFile(root + file, "-----BEGIN CERTIFICATE-----\n");
  }
  // create_symlink does not look at the target, so a dangling link can be built, but it throws if
  // the path itself already exists.
  for (const auto& [path, target] : layout.links) {
    fs::create_directories(fs::path(root + path).parent_path());
    fs::create_symlink(target, root + path);
  }
}

TEST(FindTrustRoots, FindsEachFamilysBundleAndDirectory) {
  // Relative link targets stay inside the temporary root. Parents made by Build count too: in the
  // dangling case /etc/ssl/certs exists only as the link's parent, and it is preferred to
  // /etc/pki/tls/certs, which exists as well.
  const std::vector<Layout> layouts = {
      {"debian and ubuntu",
       {"/etc/ssl/certs/ca-certificates.crt", "/etc/ssl/certs/ab12cd34.0"},
       {},
       {},
       "/etc/ssl/certs/ca-certificates.crt",
       "/etc/ssl/certs"},
      {"red hat family, linked bundle",
       {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"},
       {},
       {{"/etc/pki/tls/certs/ca-bundle.crt", "../../ca-trust/extracted/pem/tls-ca-bundle.pem"},
        {"/etc/ssl/certs", "../pki/tls/certs"}},
       "/etc/pki/tls/certs/ca-bundle.crt",
       "/etc/ssl/certs"},
      {"red hat family, extracted bundle only",
       {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"},
       {"/etc/pki/tls/certs"},
       {},
       "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
       "/etc/pki/tls/certs"},
      {"plain cert.pem", {"/etc/ssl/cert.pem"}, {}, {}, "/etc/ssl/cert.pem", ""},
      {"dangling link and a directory named like a bundle",
       {},
       {"/etc/pki/tls/certs/ca-bundle.crt"},
       {{"/etc/ssl/certs/ca-certificates.crt", "/nonexistent/bundle.pem"}},
       "",
       "/etc/ssl/certs"},
      {"nothing", {}, {}, {}, "", ""},
  };
  // Keeps settings of the machine running the tests out of the result; with empty values the
  // default search applies.
  ScopedEnv no_file("SSL_CERT_FILE", "");
  ScopedEnv no_dir("SSL_CERT_DIR", "");
  for (const auto& layout : layouts) {
    TempDir root;
    Build(root.path(), layout);
    const TrustRoots found = FindTrustRoots(root.path());
    // The root is put only before a non-empty expectation, since a failed search must give an
    // empty string and not the bare root.
    EXPECT_EQ(found.File, layout.want_file.empty() ? "" : root.path() + layout.want_file) << layout.name;
    EXPECT_EQ(found.Dir, layout.want_dir.empty() ? "" : root.path() + layout.want_dir) << layout.name;
  }
}

TEST(FindTrustRoots, EachVariableReplacesOnlyItsOwnDefault) {
  TempDir root;
  Build(root.path(), {"debian", {"/etc/ssl/certs/ca-certificates.crt"}, {}, {}, "", ""});
  const std::string bundle = root.path() + "/etc/ssl/certs/ca-certificates.crt";
  {
    // Build created no such file, and the value is expected back as written, without the root in
    // front. The block ends this pair of settings before the next one begins.
    ScopedEnv file("SSL_CERT_FILE", "/opt/roots.pem");
    ScopedEnv dir("SSL_CERT_DIR", "");
    const TrustRoots found = FindTrustRoots(root.path());
    EXPECT_EQ(found.File, "/opt/roots.pem");
    EXPECT_EQ(found.Dir, root.path() + "/etc/ssl/certs");
  }
  {
    ScopedEnv file("SSL_CERT_FILE", "");
    ScopedEnv dir("SSL_CERT_DIR", "/opt/roots.d");
    const TrustRoots found = FindTrustRoots(root.path());
    EXPECT_EQ(found.File, bundle);
    EXPECT_EQ(found.Dir, "/opt/roots.d");
  }
}

}  // namespace
}  // namespace net

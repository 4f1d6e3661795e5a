#pragma once

// Where the agent writes in a hosting account. The places come from outside (a document root
// from the panel, a validation location from the provider), so each becomes a value that only
// its checker makes: a panel adapter cannot write or remove with a text nobody checked.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/err.hpp"

namespace core::models {

// A website's document root as the panel gives it.
class DocumentRoot {
 public:
  // Refuses a root that is not an absolute path or holds a NUL byte; what goes below one is
  // checked by ValidationFile and RuleFile.
  static util::Result<DocumentRoot> Check(std::string text);

  // As the panel gave it; error texts quote it so.
  const std::string& text() const { return text_; }
  // The shortest path naming the same directory.
  const std::string& Path() const { return path_; }

 private:
  DocumentRoot(std::string text, std::string path) : text_(std::move(text)), path_(std::move(path)) {}

  std::string text_;
  std::string path_;
};

// A domain-control validation file: strictly below the document root, in a plain-named
// directory below /.well-known/, with a name the web server neither runs nor obeys.
class ValidationFile {
 public:
  static util::Result<ValidationFile> Check(const DocumentRoot& root, const std::string& location);

  const std::string& Dir() const { return dir_; }
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }

  // What is on disk now lets the file be written or removed for a challenge of `content`: no
  // link below the root, and an existing file only when it holds exactly that content.
  util::Status CheckOnDisk(std::string_view content) const;

 private:
  ValidationFile(std::string location, std::string root, std::string dir, std::string name,
                 std::vector<std::string> below_root);

  std::string location_;
  std::string root_;
  std::string dir_;
  std::string name_;
  std::string path_;
  // Below the document root, from the first directory to the file.
  std::vector<std::string> below_root_;
};

// The web server's rule file of a website, directly in its document root.
class RuleFile {
 public:
  // `name` is the rule generator's file name; it must be one plain path element.
  static util::Result<RuleFile> Check(const DocumentRoot& root, std::string_view name);

  const std::string& Path() const { return path_; }

 private:
  explicit RuleFile(std::string path) : path_(std::move(path)) {}

  std::string path_;
};

}  // namespace core::models

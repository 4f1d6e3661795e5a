#pragma once

#include <string>
#include <vector>

#include "util/err.hpp"

namespace adapters::doctor {

// A file of random name and content in <document root>/.well-known/pki-validation, there for
// as long as the object lives: the file and every directory made for it go again, however
// the probe ends. Below the document root no link is followed, so a link planted there
// cannot make the doctor write anywhere else in the account.
class ProbeFile {
 public:
  static util::Result<ProbeFile> Create(const std::string& document_root);
  ProbeFile(ProbeFile&& other) noexcept;
  ProbeFile& operator=(ProbeFile&&) = delete;
  ~ProbeFile();

  // The path below the document root, "/.well-known/pki-validation/<name>".
  std::string UrlPath() const;
  const std::string& Content() const { return content_; }

 private:
  ProbeFile() = default;

  // Open directories from the document root down, each with whether it was made here.
  struct Level {
    int Fd = -1;
    std::string Name{};
    bool Made = false;
  };
  std::vector<Level> levels_;
  std::string name_;
  std::string content_;
};

// Random bytes as hexadecimal digits, from the kernel.
util::Result<std::string> RandomHex(std::size_t bytes);

}  // namespace adapters::doctor

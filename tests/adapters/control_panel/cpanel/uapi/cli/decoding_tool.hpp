#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace testing_support {

// Fake uapi and cpapi2 tools in a temporary directory that decode each name=value argument
// as the real tools do ("+" is a space, %XX a byte), record the decoded argument vectors
// and answer every call with a success envelope. The payload of "<Module>.<function>" is
// the file of that name in the directory, JSON null without one. Fileman save_file_content
// writes the content where it is told to, as cPanel does.
class DecodingTool {
 public:
  DecodingTool();

  std::string Uapi() const { return dir_ / "uapi"; }
  std::string Cpapi2() const { return dir_ / "cpapi2"; }
  void Answer(const std::string& call, const std::string& payload) const;
  // The decoded arguments of every call so far, the tool's name and the module first.
  std::vector<std::vector<std::string>> Calls() const;

 private:
  TempDir dir_;
};

}  // namespace testing_support

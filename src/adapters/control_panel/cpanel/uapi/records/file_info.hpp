#pragma once

#include <string>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// The outcome of saving a file.
struct ModifiedFileInfo {
  std::string FromCharset{};
  std::string Path{};
  std::string ToCharset{};
};

util::Status Decode(const Json& value, ModifiedFileInfo& out);

}  // namespace adapters::control_panel::cpanel::uapi::records

#include "adapters/control_panel/cpanel/uapi/records/file_info.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

util::Status Decode(const Json& value, ModifiedFileInfo& out) {
  return DecodeObject(value, "ModifiedFileInfo", out, [](Fields& f, ModifiedFileInfo& r) {
    f.LooseText("from_charset", r.FromCharset).LooseText("path", r.Path).LooseText("to_charset", r.ToCharset);
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records

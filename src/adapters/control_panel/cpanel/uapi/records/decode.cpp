#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

Fields& Fields::Text(std::string_view name, std::string& out) {
  if (status_) status_ = util::json::ReadString(object_, name, out);
  return *this;
}

Fields& Fields::OptionalText(std::string_view name, std::optional<std::string>& out) {
  if (status_) status_ = util::json::ReadOptionalString(object_, name, out);
  return *this;
}

Fields& Fields::Int(std::string_view name, std::int64_t& out) {
  if (status_) status_ = util::json::ReadInt(object_, name, out);
  return *this;
}

Fields& Fields::TextList(std::string_view name, std::vector<std::string>& out) {
  if (!status_) return *this;
  std::optional<std::vector<std::string>> list;
  status_ = util::json::ReadStringList(object_, name, list);
  if (status_ && list) out = std::move(*list);
  return *this;
}

Fields& Fields::TextMap(std::string_view name, std::map<std::string, std::string>& out) {
  if (status_) status_ = util::json::ReadStringMap(object_, name, out);
  return *this;
}

Fields& Fields::IntMap(std::string_view name, std::map<std::string, std::int64_t>& out) {
  if (status_) status_ = util::json::ReadIntMap(object_, name, out);
  return *this;
}

}  // namespace adapters::control_panel::cpanel::uapi::records

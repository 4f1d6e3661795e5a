/*
 * Implements the chained field reads on top of the util/json readers. Each step looks at the
 * shared status first, so after a failure the rest of the chain does nothing and the first error
 * is what status() returns. Fields filled before the failure keep their new values.
 */
#include "util/json_fields.hpp"

#include <string>

namespace util::json {

// Null passes here, so a caller that needs a real object must test for null itself, as
// DecodeObject does.
Status ExpectObject(const Json& value, std::string_view what) {
  if (value.is_null() || value.is_object()) return {};
  return Fail("json: expected an object for " + std::string(what) + ", found " + std::string(KindOf(value)));
}

Status ExpectList(const Json& value) {
  if (value.is_null() || value.is_array()) return {};
  return Fail("json: expected a list, found " + std::string(KindOf(value)));
}

Fields& Fields::Text(std::string_view name, std::string& out) { return Read(name, out, ReadString); }

Fields& Fields::OptionalText(std::string_view name, std::optional<std::string>& out) {
  return Read(name, out, ReadOptionalString);
}

Fields& Fields::Int(std::string_view name, std::int64_t& out) { return Read(name, out, ReadInt); }

Fields& Fields::Time(std::string_view name, util::Instant& out) { return Read(name, out, ReadInstant); }

// ReadStringList needs an optional, so the list goes through a local one: [] empties `out`, while
// a missing or null member leaves it alone.
Fields& Fields::TextList(std::string_view name, std::vector<std::string>& out) {
  if (!status_) return *this;
  std::optional<std::vector<std::string>> list;
  status_ = ReadStringList(object_, name, list);
  if (status_ && list) out = std::move(*list);
  return *this;
}

Fields& Fields::TextList(std::string_view name, std::optional<std::vector<std::string>>& out) {
  return Read(name, out, ReadStringList);
}

Fields& Fields::TextMap(std::string_view name, std::map<std::string, std::string>& out) {
  return Read(name, out, ReadStringMap);
}

Fields& Fields::IntMap(std::string_view name, std::map<std::string, std::int64_t>& out) {
  return Read(name, out, ReadIntMap);
}

Fields& Fields::TextOrList(std::string_view name, std::vector<std::string>& out) {
  return Read(name, out, ReadTextOrList);
}

// The loose readers return no status, so these steps cannot break the chain; they are still
// skipped once it has failed.
Fields& Fields::LooseText(std::string_view name, std::string& out) {
  if (status_) ReadLooseText(object_, name, out);
  return *this;
}

Fields& Fields::LooseInt(std::string_view name, std::int64_t& out) {
  if (status_) ReadLooseInt(object_, name, out);
  return *this;
}

Fields& Fields::LooseTextList(std::string_view name, std::vector<std::string>& out) {
  if (status_) ReadLooseTextList(object_, name, out);
  return *this;
}

}  // namespace util::json

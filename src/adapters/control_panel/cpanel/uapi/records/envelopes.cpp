#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"

#include "util/format_value.hpp"
#include "util/json_reader.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

std::string RawMember(const util::json::RawMembers& members, std::string_view name) {
  return std::string(members.Find(name).value_or(""));
}

// `text` is the JSON text of the object `value` was parsed from.
util::Status FillV3(std::string_view text, const Json& value, APIV3Result& out) {
  return DecodeObject(value, "APIV3Result", out, [&](Fields& f, APIV3Result& r) {
    f.TextOrList("messages", r.Messages)
        .Int("status", r.Status)
        .TextOrList("errors", r.Errors)
        .TextOrList("warnings", r.Warnings);
    const util::json::RawMembers members(text);
    r.Metadata = RawMember(members, "metadata");
    r.Data = RawMember(members, "data");
  });
}

util::Status FillEvent(const Json& value, CPAPI2Event& out) {
  return DecodeObject(value, "CPAPI2Event", out, [](Fields& f, CPAPI2Event& r) { f.Int("result", r.Result); });
}

util::Status FillV2(std::string_view text, const Json& value, CPAPI2Result& out) {
  return DecodeObject(value, "CPAPI2Result", out, [&](Fields& f, CPAPI2Result& r) {
    f.Int("apiversion", r.APIVersion)
        .Text("module", r.Module)
        .Text("func", r.Func)
        .Text("error", r.APIError)
        .Member("event", [&](const Json& event) { return FillEvent(event, r.Event); });
    r.Data = RawMember(util::json::RawMembers(text), "data");
  });
}

// The envelopes are read without their payload, which can be as long as the account's
// listing: it is decoded from its own text, a record at a time.
constexpr std::string_view kPayloadOfV3[] = {"data"};
constexpr std::string_view kPayloadOfUAPI[] = {"result", "data"};
constexpr std::string_view kPayloadOfV2[] = {"cpanelresult", "data"};

}  // namespace

const util::Err& ErrEmptyData() {
  static const util::Err kErr = util::Err::WithPayload(EmptyData{}, "empty data received from API");
  return kErr;
}

std::optional<util::Err> APIV3Result::Error() const {
  if (Success()) return std::nullopt;
  return util::Err::Make("UAPI command failed: " + util::FormatList(Errors));
}

util::Status APIV3Result::DecodeJson(std::string_view text) {
  auto parsed = util::json::ReadTextWithout(text, kPayloadOfV3);
  if (!parsed) return std::unexpected(parsed.error());
  return FillV3(text, *parsed, *this);
}

util::Status UAPIResponse::DecodeJson(std::string_view text) {
  auto parsed = util::json::ReadTextWithout(text, kPayloadOfUAPI);
  if (!parsed) return std::unexpected(parsed.error());
  return DecodeObject(*parsed, "UAPIResponse", *this, [&](Fields& f, UAPIResponse& r) {
    f.Int("apiversion", r.APIVersion)
        .Text("module", r.Module)
        .Text("func", r.Func)
        .Member("result", [&](const Json& value) {
          return FillV3(util::json::RawMemberText(text, "result").value_or("null"), value, r.Result);
        });
  });
}

std::optional<util::Err> APIV2Result::Error() const {
  if (CpanelResult.APIError.empty()) return std::nullopt;
  return util::Err::Make("CPAPI2 command failed: " + CpanelResult.APIError);
}

util::Status APIV2Result::DecodeJson(std::string_view text) {
  auto parsed = util::json::ReadTextWithout(text, kPayloadOfV2);
  if (!parsed) return std::unexpected(parsed.error());
  return DecodeObject(*parsed, "APIV2Result", *this, [&](Fields& f, APIV2Result& r) {
    f.Member("cpanelresult", [&](const Json& value) {
      return FillV2(util::json::RawMemberText(text, "cpanelresult").value_or("null"), value, r.CpanelResult);
    });
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records

#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"

#include "util/format_value.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

std::string RawMember(const util::json::RawMembers& members, std::string_view name) {
  return std::string(members.Find(name).value_or(""));
}

// `text` is the JSON text of the object `value` was parsed from.
util::Status FillV3(std::string_view text, const Json& value, APIV3Result& out) {
  return DecodeObject(value, "APIV3Result", out, [&](Fields& f, APIV3Result& r) {
    f.TextList("messages", r.Messages)
        .Int("status", r.Status)
        .TextList("errors", r.Errors)
        .OptionalText("warnings", r.Warnings);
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

// Moves the "data" member out of the parsed object the envelope was filled from, so that its
// payload is decoded without parsing its text again.
void KeepDataDocument(Json& object, std::optional<Json>& out) {
  if (Json* data = util::json::FindMember(object, "data")) out = std::move(*data);
}

}  // namespace

const util::Err& ErrEmptyData() {
  static const util::Err err = util::Err::WithPayload(EmptyData{}, "empty data received from API");
  return err;
}

std::optional<util::Err> APIV3Result::Error() const {
  if (Success()) return std::nullopt;
  return util::Err::Make("UAPI command failed: " + util::FormatList(Errors));
}

util::Status APIV3Result::DecodeJson(std::string_view text) {
  auto parsed = util::json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  auto filled = FillV3(text, *parsed, *this);
  if (filled) KeepDataDocument(*parsed, DataDocument);
  return filled;
}

util::Status UAPIResponse::DecodeJson(std::string_view text) {
  auto parsed = util::json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  auto filled = DecodeObject(*parsed, "UAPIResponse", *this, [&](Fields& f, UAPIResponse& r) {
    f.Int("apiversion", r.APIVersion)
        .Text("module", r.Module)
        .Text("func", r.Func)
        .Member("result", [&](const Json& value) {
          return FillV3(util::json::RawMemberText(text, "result").value_or("null"), value, r.Result);
        });
  });
  if (Json* result = util::json::FindMember(*parsed, "result"); filled && result != nullptr) {
    KeepDataDocument(*result, Result.DataDocument);
  }
  return filled;
}

std::optional<util::Err> APIV2Result::Error() const {
  if (CpanelResult.APIError.empty()) return std::nullopt;
  return util::Err::Make("CPAPI2 command failed: " + CpanelResult.APIError);
}

util::Status APIV2Result::DecodeJson(std::string_view text) {
  auto parsed = util::json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  auto filled = DecodeObject(*parsed, "APIV2Result", *this, [&](Fields& f, APIV2Result& r) {
    f.Member("cpanelresult", [&](const Json& value) {
      return FillV2(util::json::RawMemberText(text, "cpanelresult").value_or("null"), value, r.CpanelResult);
    });
  });
  if (Json* result = util::json::FindMember(*parsed, "cpanelresult"); filled && result != nullptr) {
    KeepDataDocument(*result, CpanelResult.DataDocument);
  }
  return filled;
}

}  // namespace adapters::control_panel::cpanel::uapi::records

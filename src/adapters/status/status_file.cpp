#include "adapters/status/status_file.hpp"

#include <filesystem>
#include <utility>

#include "util/fs.hpp"
#include "util/json.hpp"
#include "util/json_fields.hpp"
#include "util/mask.hpp"

namespace adapters::status {
namespace {

using core::models::DomainStatus;
using core::models::RunStatus;
using util::json::Json;
using util::json::OrderedJson;

constexpr const char* kFileName = "status.json";
constexpr std::int64_t kFormatVersion = 1;
constexpr mode_t kFileMode = 0600;
// The agent's own file, read back by info and doctor: a few hundred bytes per domain and a
// clipped text per failure, so tens of thousands of domains fit; a damaged file is not read whole.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// UTC to the second, whatever zone the instant came in: one form for every script that compares.
std::string Utc(const util::Instant& instant) { return util::Instant::FromUnix(instant.UnixSeconds()).FormatSeconds(); }

OrderedJson UtcOrNull(const std::optional<util::Instant>& instant) {
  return instant ? OrderedJson(Utc(*instant)) : OrderedJson(nullptr);
}

OrderedJson TextOrNull(const std::string& text) { return text.empty() ? OrderedJson(nullptr) : OrderedJson(text); }

OrderedJson ToJson(const std::optional<core::models::Error>& error) {
  if (!error) return nullptr;
  OrderedJson out;
  out["message"] = util::MaskUrlQueries(error->Message);
  out["code"] = TextOrNull(error->Code);
  return out;
}

OrderedJson ToJson(const DomainStatus& domain) {
  OrderedJson out;
  out["domain"] = domain.Domain;
  out["state"] = domain.State ? OrderedJson(*domain.State) : OrderedJson(nullptr);
  if (domain.Installed) {
    out["installed"]["serial"] = TextOrNull(domain.Installed->Serial);
    out["installed"]["notAfter"] = Utc(domain.Installed->NotAfter);
    out["installed"]["issuer"] = domain.Installed->Issuer;
  } else {
    out["installed"] = nullptr;
  }
  out["action"] = core::models::ActionName(domain.Action);
  out["error"] = ToJson(domain.Failure);
  return out;
}

util::Status ReadError(const Json& value, std::optional<core::models::Error>& out) {
  if (value.is_null()) return {};
  core::models::Error error;
  std::optional<std::string> code;
  auto read = util::json::DecodeObject(value, "error", error, [&code](util::json::Fields& fields, auto& record) {
    fields.Text("message", record.Message).OptionalText("code", code);
  });
  if (!read) return read;
  error.Code = code.value_or("");
  out = std::move(error);
  return {};
}

util::Status ReadTime(const Json& value, std::optional<util::Instant>& out) {
  if (value.is_null()) return {};
  if (!value.is_string()) return std::unexpected(util::json::TypeMismatch(value, "time", "text"));
  auto parsed = util::Instant::Parse(value.get<std::string>());
  if (!parsed) return std::unexpected(parsed.error());
  out = *parsed;
  return {};
}

template <class Value>
util::Status ReadNamed(const Json& value, std::string_view what, std::optional<Value> (*named)(std::string_view),
                       Value& out) {
  if (!value.is_string()) return std::unexpected(util::json::TypeMismatch(value, what, "text"));
  const auto known = named(value.get<std::string>());
  if (!known) return util::Fail("unknown " + std::string(what) + " " + value.dump());
  out = *known;
  return {};
}

util::Status ReadInstalled(const Json& value, std::optional<core::models::InstalledCertificate>& out) {
  if (value.is_null()) return {};
  core::models::InstalledCertificate installed;
  std::optional<std::string> serial;
  auto read =
      util::json::DecodeObject(value, "installed", installed, [&serial](util::json::Fields& fields, auto& record) {
        fields.OptionalText("serial", serial).Time("notAfter", record.NotAfter).Text("issuer", record.Issuer);
      });
  if (!read) return read;
  installed.Serial = serial.value_or("");
  out = std::move(installed);
  return {};
}

util::Status ReadDomain(const Json& value, DomainStatus& out) {
  return util::json::DecodeObject(value, "domain", out, [](util::json::Fields& fields, DomainStatus& record) {
    fields.Text("domain", record.Domain)
        .OptionalText("state", record.State)
        .Member("installed", [&record](const Json& v) { return ReadInstalled(v, record.Installed); })
        .Member("action",
                [&record](const Json& v) { return ReadNamed(v, "action", core::models::ActionNamed, record.Action); })
        .Member("error", [&record](const Json& v) { return ReadError(v, record.Failure); });
  });
}

util::Status ReadDomains(const Json& value, std::vector<DomainStatus>& out) {
  if (auto list = util::json::ExpectList(value); !list || value.is_null()) return list;
  out.resize(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (auto read = ReadDomain(value[i], out[i]); !read) return read;
  }
  return {};
}

}  // namespace

std::string StatusFileBeside(const std::string& credential_file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(credential_file, ec);
  if (ec) absolute = credential_file;
  return (absolute.lexically_normal().parent_path() / kFileName).string();
}

std::string EncodeStatus(const RunStatus& status) {
  OrderedJson out;
  out["version"] = kFormatVersion;
  out["agent"] = status.Agent;
  out["started"] = Utc(status.Started);
  out["finished"] = UtcOrNull(status.Finished);
  out["outcome"] = core::models::OutcomeName(status.Outcome);
  out["error"] = ToJson(status.Failure);
  out["domains"] = OrderedJson::array();
  for (const DomainStatus& domain : status.Domains) out["domains"].push_back(ToJson(domain));
  out["nextExpiry"] = UtcOrNull(status.NextExpiry);
  return util::json::DumpHtmlSafe(out) + "\n";
}

util::Result<RunStatus> DecodeStatus(std::string_view text) {
  auto parsed = util::json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  std::int64_t version = 0;
  RunStatus status;
  auto read =
      util::json::DecodeObject(*parsed, "status", status, [&version](util::json::Fields& fields, RunStatus& record) {
        fields.Int("version", version)
            .Text("agent", record.Agent)
            .Time("started", record.Started)
            .Member("finished", [&record](const Json& v) { return ReadTime(v, record.Finished); })
            .Member("outcome",
                    [&record](const Json& v) {
                      return ReadNamed(v, "outcome", core::models::OutcomeNamed, record.Outcome);
                    })
            .Member("error", [&record](const Json& v) { return ReadError(v, record.Failure); })
            .Member("domains", [&record](const Json& v) { return ReadDomains(v, record.Domains); })
            .Member("nextExpiry", [&record](const Json& v) { return ReadTime(v, record.NextExpiry); });
      });
  if (!read) return std::unexpected(read.error());
  if (version != kFormatVersion)
    return util::Fail("status format version " + std::to_string(version) + " is not known");
  return status;
}

// What a killed earlier write left beside the file goes first.
util::Status StatusFile::Write(const RunStatus& status) {
  const util::Fs& fs = util::GlobalFs();
  fs.RemoveLeftovers(path_);
  return fs.WriteFile(path_, EncodeStatus(status), kFileMode);
}

util::Result<std::optional<RunStatus>> StatusFile::Read() const {
  const util::Fs& fs = util::GlobalFs();
  if (fs.Stat(path_) == util::FileState::Missing) return std::optional<RunStatus>();
  auto text = fs.ReadRegularFile(path_, kMaxFileBytes);
  if (!text) return std::unexpected(text.error());
  auto status = DecodeStatus(*text);
  if (!status) return util::FailWrap(path_ + ": ", status.error());
  return std::optional<RunStatus>(std::move(*status));
}

}  // namespace adapters::status

// A panel reply read as each envelope the transports use (the command-line tool's UAPI and
// CPAPI2 output, the web interface's bare result object), then its payload decoded into every
// record an operation asks for, as the operations then use it.
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/records/file_info.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "adapters/control_panel/cpanel/uapi/records/user_information.hpp"
#include "input.hpp"

namespace records = adapters::control_panel::cpanel::uapi::records;
using util::json::Json;

namespace {

void Use(const records::DomainDataList& list) { (void)list.AllDomains(); }

void Use(const records::CertificateDetails& details) {
  (void)details.Certificate.GetModulusSha1();
  (void)details.Certificate.GetNotAfterTime().Format();
  (void)details.Certificate.GetNotBeforeTime().Format();
}

void Use(const std::vector<records::CronJob>& jobs) {
  for (const records::CronJob& job : jobs) {
    (void)job.String();
    (void)job.AsApiExpression();
  }
}

template <class T>
void Use(const T&) {}

template <class... Payloads, class Envelope>
void DecodePayloads(const Envelope& envelope) {
  (void)envelope.Success();
  (void)envelope.Error();
  const auto decode = [&envelope]<class Payload>(Payload payload) {
    if (envelope.GetData(payload)) Use(payload);
  };
  (decode(Payloads{}), ...);
}

// Shallow on purpose: a deep comparison would itself recurse as deep as the reply nests.
bool SameShape(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  return a.is_structured() || a == b;
}

// The payload is kept as raw text; it must hold exactly the value the parser saw there.
void RequireRawPayload(const Json* holder, const std::string& raw) {
  const Json* data = holder == nullptr ? nullptr : util::json::FindMember(*holder, "data");
  if (data == nullptr) {
    fuzz::Require(raw.empty(), "raw payload without a data member");
    return;
  }
  const auto reparsed = util::json::Parse(raw);
  fuzz::Require(reparsed.has_value() && SameShape(*reparsed, *data), "raw payload differs from the data member");
}

const Json* Holder(const records::UAPIResponse&, const Json& reply) { return util::json::FindMember(reply, "result"); }
const Json* Holder(const records::APIV3Result&, const Json& reply) { return &reply; }
const Json* Holder(const records::APIV2Result&, const Json& reply) {
  return util::json::FindMember(reply, "cpanelresult");
}

const std::string& RawPayload(const records::UAPIResponse& envelope) { return envelope.Result.Data; }
const std::string& RawPayload(const records::APIV3Result& envelope) { return envelope.Data; }
const std::string& RawPayload(const records::APIV2Result& envelope) { return envelope.CpanelResult.Data; }

template <class Envelope>
void DecodeEnvelope(std::string_view reply) {
  Envelope envelope;
  if (!envelope.DecodeJson(reply)) return;
  RequireRawPayload(Holder(envelope, *util::json::Parse(reply)), RawPayload(envelope));
  DecodePayloads<records::TokenCreateFullAccessResult, records::CertificateDetails, records::VirtualHost,
                 records::CertificateRequest, records::PrivateKey, records::UserInformation,
                 records::SSLInstallationResult, records::DomainDataList, records::DomainsInfo,
                 records::ModifiedFileInfo, std::vector<records::CronJob>, std::vector<records::PrivateKey>,
                 std::vector<records::CertificateDetails>, std::vector<records::InstalledCertificate>>(envelope);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzz::Text(data, size);
  DecodeEnvelope<records::UAPIResponse>(reply);
  DecodeEnvelope<records::APIV3Result>(reply);
  DecodeEnvelope<records::APIV2Result>(reply);
  return 0;
}

#include "adapters/vendors/externalkeelcert/api/certificate.hpp"
#include "adapters/vendors/externalkeelcert/api/challenge.hpp"
#include "adapters/vendors/externalkeelcert/api/covered_domains.hpp"
#include "adapters/vendors/externalkeelcert/vendor.hpp"
#include "util/base64.hpp"
#include "util/logger.hpp"

namespace adapters::vendors::externalkeelcert {
namespace {

using core::models::ActivationChallenge;
using core::models::ProviderSSLInfo;
using core::ports::ProviderSSLInfoRef;

// Invalid id texts are not caught here: the nil UUID goes out and the provider's answer decides.
util::Uuid stringToOpenApiUUID(const std::string& s) { return util::Uuid::Parse(s).value_or(util::Uuid()); }

std::string IdText(const std::optional<util::Uuid>& id) { return id ? id->String() : std::string(); }

ProviderSSLInfo FromListItem(const api::CertificateModel& item) {
  ProviderSSLInfo info;
  // An item without id maps to an empty Id; later calls then send the nil UUID.
  info.Id = IdText(item.Id);
  info.InstallationId = item.InstallationId;
  info.Domains = item.Domains.value_or(std::vector<std::string>{});
  info.Issuer = item.Issuer;
  info.Expires = item.Expires;
  info.State = item.State.value_or(core::models::kStateOrderFailed);
  info.NotBefore = item.NotBefore;
  info.SerialNumber = item.SerialNumber;
  info.ModulusSha1 = item.ModulusSha1;
  return info;
}

}  // namespace

util::Result<ProviderSSLInfoRef> Vendor::CallForCertificate(const std::string& path, const core::ports::JsonBody& body,
                                                            const std::string& failure) {
  api::ProviderSSLInfoRecord answer;
  if (auto called = Call(path, &body, &answer); !called) return util::FailWrap(failure + ": ", called.error());
  return std::make_shared<const ProviderSSLInfo>(std::move(answer.Info));
}

util::Result<std::vector<ProviderSSLInfoRef>> Vendor::BulkCheckCertificateStatus(
    const std::vector<std::string>& domains) {
  std::vector<ProviderSSLInfoRef> infos;
  for (const std::string& domain : domains) {
    auto info = CheckCertificateStatus(domain);
    if (!info) return std::unexpected(info.error());
    infos.push_back(std::move(*info));
  }
  return infos;
}

util::Result<ProviderSSLInfoRef> Vendor::CheckCertificateStatus(const std::string& domain) {
  api::ClientCertificateList query;
  query.Filters = util::json::Json{{"order.domains.fqdn", {{"$eq", domain}}}};
  api::PaginatedCertificateModelList answer;
  if (auto called = Call("/certificates/list", &query, &answer); !called) {
    return util::FailWrap("failed to get certificate: ", called.error());
  }
  if (answer.Total == 0 || !answer.Items || answer.Items->empty()) {
    return util::Fail("failed to get certificate: no certificates found");
  }
  // The provider's order decides when several certificates match.
  return std::make_shared<const ProviderSSLInfo>(FromListItem(answer.Items->front()));
}

util::Result<ProviderSSLInfoRef> Vendor::ConfirmCertificateActivationCodesInstalled(
    const std::string& /*certificate_id*/, const std::string& challenge_id) {
  api::ChallengeActivationId body;
  body.Id = stringToOpenApiUUID(challenge_id);
  return CallForCertificate("/certificates/markChallengeInstalled", body, "failed to confirm challenge");
}

util::Result<ProviderSSLInfoRef> Vendor::ConfirmCertificateInstallation(const std::string& certificate_id,
                                                                        const std::string& installation_id) {
  api::CertificateUserInstallation body;
  body.Id = stringToOpenApiUUID(certificate_id);
  body.InstallationId = installation_id;
  return CallForCertificate("/certificates/confirmInstallation", body, "failed to confirm installation");
}

util::Result<std::vector<std::string>> Vendor::FilterDomainsWithCertificates(const std::vector<std::string>& domains) {
  api::CoveredDomains answer(domains);
  if (auto called = Call("/certificates/list", nullptr, &answer); !called) {
    return util::FailWrap("failed to list certificates: ", called.error());
  }
  return answer.Matched();
}

util::Result<std::shared_ptr<const core::models::PEM>> Vendor::GetPEM(const std::string& certificate_id) {
  api::CertificateId body;
  body.Id = stringToOpenApiUUID(certificate_id);
  api::CertificateChainModel answer;
  if (auto called = Call("/certificates/readPEMFormatted", &body, &answer); !called) {
    return util::FailWrap("failed to get pem: ", called.error());
  }
  // Not a failure of the call: an undecodable bundle gives empty content, which installing refuses.
  auto decoded = util::Base64Decode(answer.Content);
  if (!decoded) util::log::Debugf("Certificate bundle is not Base64: {}", decoded.error().text());
  return std::make_shared<const core::models::PEM>(core::models::PEM{decoded.value_or(std::string())});
}

util::Result<ProviderSSLInfoRef> Vendor::RequestCertificate(const std::string& certificate_id,
                                                            const std::string& csr_pem) {
  api::CertificateRequest body;
  body.Content = util::Base64Encode(csr_pem);
  body.Id = stringToOpenApiUUID(certificate_id);
  return CallForCertificate("/certificates/request", body, "failed to request certificate");
}

util::Result<std::vector<std::shared_ptr<const ActivationChallenge>>> Vendor::RequestCertificateActivationCodes(
    const std::string& certificate_id) {
  api::CertificateId body;
  body.Id = stringToOpenApiUUID(certificate_id);
  api::PaginatedChallengeActivationCodesModelList answer;
  if (auto called = Call("/certificates/listChallenges", &body, &answer); !called) {
    return util::FailWrap("failed to list challenges: ", called.error());
  }
  if (answer.Total == 0) return util::Fail("failed to list challenges: no challenges found");
  std::vector<std::shared_ptr<const ActivationChallenge>> challenges;
  if (!answer.Items) return challenges;
  for (const api::ChallengeActivationCodesModel& item : *answer.Items) {
    // As with certificates, an item without id maps to an empty Id.
    challenges.push_back(std::make_shared<const ActivationChallenge>(
        ActivationChallenge{IdText(item.Id), item.Method, item.Meta.FilePath, item.Meta.Content}));
  }
  return challenges;
}

}  // namespace adapters::vendors::externalkeelcert

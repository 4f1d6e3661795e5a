#pragma once

#include <cstdint>

#include "adapters/vendors/externalkeelcert/api/wire_record.hpp"
#include "core/models/ssl_info.hpp"
#include "util/instant.hpp"

namespace adapters::vendors::externalkeelcert::api {

// The certificate list query.
struct ClientCertificateList : SentRecord {
  // Field path to operator object, e.g. {"order.domains.fqdn": {"$eq": name}}. Omitted when absent.
  std::optional<Json> Filters{};
  // Omitted when absent.
  std::optional<std::vector<std::string>> OrderBy{};
  // Written as null when absent.
  std::optional<std::int64_t> Skip{};
  std::optional<std::int64_t> Take{};

  OrderedJson ToJson() const override;
};

// A signing request for an order.
struct CertificateRequest : SentRecord {
  // The request's PEM text, Base64-encoded.
  std::string Content{};
  // Omitted when absent.
  std::optional<util::Uuid> Id{};

  OrderedJson ToJson() const override;
};

struct CertificateId : SentRecord {
  util::Uuid Id{};

  OrderedJson ToJson() const override;
};

// Confirms that a certificate was installed on the panel.
struct CertificateUserInstallation : SentRecord {
  // Omitted when absent.
  std::optional<util::Uuid> Id{};
  // Written as null when absent.
  std::optional<std::string> InstallationId{};

  OrderedJson ToJson() const override;
};

struct CertificateModel : ReceivedRecord {
  std::optional<std::vector<std::string>> Domains{};
  util::Instant Expires{};
  std::optional<util::Uuid> Id{};
  std::string InstallationId{};
  std::string Issuer{};
  std::string ModulusSha1{};
  util::Instant NotBefore{};
  std::optional<util::Uuid> OrderId{};
  std::string SerialNumber{};
  std::optional<std::string> State{};

  util::Status FromJson(const Json& object) override;
};

struct PaginatedCertificateModelList : ReceivedRecord {
  std::optional<std::vector<CertificateModel>> Items{};
  // An absent total reads as 0.
  std::int64_t Total = 0;

  util::Status FromJson(const Json& object) override;
};

struct CertificateChainModel : ReceivedRecord {
  // PEM text of the certificate and its chain, Base64-encoded.
  std::string Content{};

  util::Status FromJson(const Json& object) override;
};

// A certificate answer read straight into the domain record: `id` is taken as plain text,
// absent members leave their fields empty.
struct ProviderSSLInfoRecord : ReceivedRecord {
  core::models::ProviderSSLInfo Info{};

  util::Status FromJson(const Json& object) override;
};

}  // namespace adapters::vendors::externalkeelcert::api

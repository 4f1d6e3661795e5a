#pragma once

// The provider's bookkeeping: registration and access tokens, and one certificate order per
// domain moving "Awaiting CSR" -> "Awaiting Challenges Installation" -> "Certificate Issued".
// Not locked: the server serialises every call.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "provider_sim/ca.hpp"

namespace provider_sim {

// A refusal with the HTTP status it is answered with.
struct Refusal {
  int Status = 400;
  std::string Message{};
};
template <class T>
using Outcome = std::expected<T, Refusal>;

struct Order {
  std::string Domain{};
  std::string OrderId{};
  std::string CertId{};
  std::string State{};
  std::string CsrPem{};
  std::string ChallengeId{};
  std::string ChallengePath{};
  std::string ChallengeContent{};
  bool ChallengeMarked = false;
  std::string ValidationError{};
  std::optional<Issued> Certificate{};
  std::string InstallationId{};
};

struct ProviderSettings {
  std::string StateDir{};
  std::string FetchAddress{};
  std::int64_t ValidityDays = 90;
};

class Provider {
 public:
  static util::Result<Provider> Open(ProviderSettings settings, TestCa ca);

  // Admin side.
  std::string MintRegistrationToken(const std::string& fixed = "");
  Outcome<Order> AddOrder(const std::string& domain);
  Outcome<Order> Renew(const std::string& domain);
  nlohmann::json StateJson() const;
  const std::string& IntermediatePem() const { return ca_.IntermediatePem(); }

  // Protocol side.
  bool IsRegistrationToken(const std::string& token) const;
  bool IsAccessToken(const std::string& token) const;
  Outcome<nlohmann::json> Register(const std::string& registration_token);
  std::vector<Order> List(const std::optional<std::string>& domain) const;
  Outcome<Order> SubmitCsr(const std::string& cert_id, const std::string& csr_pem);
  Outcome<Order> Find(const std::string& cert_id) const;
  Outcome<Order> MarkChallengeInstalled(const std::string& challenge_id);
  Outcome<Order> ConfirmInstallation(const std::string& cert_id, const std::string& installation_id);
  // A marked challenge that did not validate yet is tried again when its order is looked at.
  void RetryValidations();

 private:
  Order* FindOrder(const std::string& cert_id);
  void Validate(Order& order);
  util::Status Save() const;

  ProviderSettings settings_;
  TestCa ca_;
  std::vector<Order> orders_;
  nlohmann::json registration_tokens_ = nlohmann::json::object();  // token -> used
  std::vector<std::string> access_tokens_;
};

// The provider's certificate record as the agent decodes it.
nlohmann::json CertificateModel(const Order& order);

}  // namespace provider_sim

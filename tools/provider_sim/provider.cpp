/*
 * Takes certificate orders from creation through signing request and file validation to an issued
 * certificate, and keeps them with the tokens in one orders.json. Open reads that file back, and
 * the methods that change something call Save afterwards. Orders are looked up by domain,
 * certificate id or challenge id, and callers receive copies or a Refusal with an HTTP status.
 * Validate issues the first certificate of an order; Renew replaces one that is already there.
 */
#include "provider_sim/provider.hpp"

#include <ctime>

#include "common/crypto.hpp"
#include "provider_sim/validation.hpp"
#include "util/fs.hpp"
#include "util/instant.hpp"
#include "util/text.hpp"

namespace provider_sim {
namespace {

constexpr std::int64_t kDay = 86400;

// An empty string in an Order means "not set yet", which the agent's record expresses as null.
nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

// The member pointer picks the time to format, so NotBefore and NotAfter share one function;
// without a certificate the result is null.
nlohmann::json TimeOrNull(const std::optional<Issued>& issued, std::int64_t Issued::*field) {
  if (!issued) return nullptr;
  return util::Instant::FromUnix(*issued.*field).Format();
}

// Rewrites standard Base64 for use in a token: "+" becomes "-", "/" becomes "_" and the padding
// goes. The text "a" encodes to "YQ==" and leaves here as "YQ".
std::string Base64Url(const std::string& text) {
  std::string out = sim::Base64Encode(text);
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

// These names are the saved format and must match IssuedFromJson, which fills a missing member
// with a default; a name changed on one side would lose the value without an error.
nlohmann::json IssuedJson(const Issued& issued) {
  return {{"certPem", issued.CertPem}, {"notBefore", issued.NotBefore}, {"notAfter", issued.NotAfter},
          {"serial", issued.Serial},   {"issuer", issued.Issuer},       {"modulusSha1", issued.ModulusSha1}};
}

// A missing member takes its default, but one of the wrong type throws, which Open turns into an
// error.
Issued IssuedFromJson(const nlohmann::json& json) {
  return {.CertPem = json.value("certPem", ""),
          .NotBefore = json.value("notBefore", std::int64_t{0}),
          .NotAfter = json.value("notAfter", std::int64_t{0}),
          .Serial = json.value("serial", ""),
          .Issuer = json.value("issuer", ""),
          .ModulusSha1 = json.value("modulusSha1", "")};
}

// Pairs with OrderFromJson: a member added to Order has to be added to both, or it is lost at the
// next start.
nlohmann::json OrderJson(const Order& order) {
  return {{"domain", order.Domain},
          {"orderId", order.OrderId},
          {"certId", order.CertId},
          {"state", order.State},
          {"csrPem", order.CsrPem},
          {"challengeId", order.ChallengeId},
          {"challengePath", order.ChallengePath},
          {"challengeContent", order.ChallengeContent},
          {"challengeMarked", order.ChallengeMarked},
          {"validationError", order.ValidationError},
          {"certificate", order.Certificate ? IssuedJson(*order.Certificate) : nlohmann::json(nullptr)},
          {"installationId", order.InstallationId}};
}

Order OrderFromJson(const nlohmann::json& json) {
  Order order{.Domain = json.value("domain", ""),
              .OrderId = json.value("orderId", ""),
              .CertId = json.value("certId", ""),
              .State = json.value("state", ""),
              .CsrPem = json.value("csrPem", ""),
              .ChallengeId = json.value("challengeId", ""),
              .ChallengePath = json.value("challengePath", ""),
              .ChallengeContent = json.value("challengeContent", ""),
              .ChallengeMarked = json.value("challengeMarked", false),
              .ValidationError = json.value("validationError", ""),
              .InstallationId = json.value("installationId", "")};
  // An order without a certificate is saved with null here. Taking objects only keeps Certificate
  // unset for it, and Renew, ConfirmInstallation and the model all rely on that to tell whether
  // one was issued.
  if (json.contains("certificate") && json["certificate"].is_object()) {
    order.Certificate = IssuedFromJson(json["certificate"]);
  }
  return order;
}

}  // namespace

// The members that come from the certificate are null until it is issued, while the ids and the
// state are filled from the start.
nlohmann::json CertificateModel(const Order& order) {
  const auto& issued = order.Certificate;
  return {{"domains", {order.Domain}},
          {"expires", TimeOrNull(issued, &Issued::NotAfter)},
          {"id", order.CertId},
          {"installationId", TextOrNull(order.InstallationId)},
          {"issuer", issued ? nlohmann::json(issued->Issuer) : nlohmann::json(nullptr)},
          {"modulusSha1", issued ? nlohmann::json(issued->ModulusSha1) : nlohmann::json(nullptr)},
          {"notBefore", TimeOrNull(issued, &Issued::NotBefore)},
          {"orderId", order.OrderId},
          {"serialNumber", issued ? nlohmann::json(issued->Serial) : nlohmann::json(nullptr)},
          {"state", order.State}};
}

util::Result<Provider> Provider::Open(ProviderSettings settings, TestCa ca) {
  Provider provider;
  provider.settings_ = std::move(settings);
  provider.ca_ = std::move(ca);
  const std::string path = provider.settings_.StateDir + "/orders.json";
  // No file means a first start with nothing recorded. A file that cannot be read or parsed is an
  // error instead, because starting empty would let the next Save overwrite the orders in it.
  if (util::GlobalFs().Stat(path) == util::FileState::Missing) return provider;
  auto text = util::GlobalFs().ReadFile(path);
  if (!text) return std::unexpected(text.error());
  try {
    const auto saved = nlohmann::json::parse(*text);
    // at() throws when a member is missing, so a file lacking one of the three lists is refused as
    // a whole.
    for (const auto& order : saved.at("orders")) provider.orders_.push_back(OrderFromJson(order));
    provider.registration_tokens_ = saved.at("registrationTokens");
    provider.access_tokens_ = saved.at("accessTokens").get<std::vector<std::string>>();
  } catch (const nlohmann::json::exception& e) {
    return util::Fail("invalid " + path + ": " + e.what());
  }
  return provider;
}

// This is both the saved file and the answer of the admin state route, so a member added here
// shows up in both and needs reading in Open.
nlohmann::json Provider::StateJson() const {
  nlohmann::json orders = nlohmann::json::array();
  for (const auto& order : orders_) orders.push_back(OrderJson(order));
  return {{"orders", orders}, {"registrationTokens", registration_tokens_}, {"accessTokens", access_tokens_}};
}

// The file holds the tokens themselves, hence access for its owner only.
util::Status Provider::Save() const {
  return util::GlobalFs().WriteFile(settings_.StateDir + "/orders.json", StateJson().dump(2), 0600);
}

std::string Provider::MintRegistrationToken(const std::string& fixed) {
  // Shaped like the provider's signed registration tokens; nothing here checks the signature.
  const nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  // The random jti keeps two tokens apart even when they are minted in the same second.
  const nlohmann::json claims = {{"jti", sim::RandomUuid()}, {"iat", std::time(nullptr)}, {"use", "registration"}};
  const std::string token =
      !fixed.empty() ? fixed
                     : Base64Url(header.dump()) + "." + Base64Url(claims.dump()) + "." + Base64Url(sim::RandomHex(32));
  // Adding only unknown tokens preserves the used mark: a fixed token that has been registered
  // stays used when it is minted again.
  if (!registration_tokens_.contains(token)) registration_tokens_[token] = false;
  (void)Save();
  return token;
}

Outcome<Order> Provider::AddOrder(const std::string& domain) {
  if (domain.empty()) return std::unexpected(Refusal{400, "domain is required"});
  // One domain has one order. Asking again returns it as it stands, whatever its state, with the
  // same ids.
  for (const auto& order : orders_) {
    if (order.Domain == domain) return order;
  }
  orders_.push_back(
      {.Domain = domain, .OrderId = sim::RandomUuid(), .CertId = sim::RandomUuid(), .State = "Awaiting CSR"});
  (void)Save();
  return orders_.back();
}

// Issues a new certificate for an order that already has one. An unknown domain gives 404, and a
// known one still without a certificate gives 409.
Outcome<Order> Provider::Renew(const std::string& domain) {
  for (auto& order : orders_) {
    if (order.Domain != domain) continue;
    if (!order.Certificate) return std::unexpected(Refusal{409, "no certificate issued for " + domain});
    // The key comes from the current certificate and not from the signing request, so the renewed
    // one fits the private key the agent already uses.
    auto cert = sim::ReadCertPem(order.Certificate->CertPem);
    if (!cert) return std::unexpected(Refusal{500, cert.error().text()});
    sim::KeyPtr key(X509_get_pubkey(cert->get()));
    // Same key, expiry one day after the current one, so the agent sees a strictly newer certificate.
    auto issued = ca_.IssueLeaf(key.get(), domain, std::time(nullptr) - 60, order.Certificate->NotAfter + kDay);
    if (!issued) return std::unexpected(Refusal{500, issued.error().text()});
    // Just the certificate is replaced; the ids, the challenge and the recorded installation stay.
    // Each renewal adds 86400 seconds to the previous expiry, so 1700000000 becomes 1700086400 and
    // then 1700172800.
    order.Certificate = *issued;
    order.State = "Certificate Issued";
    (void)Save();
    return order;
  }
  return std::unexpected(Refusal{404, "no order for " + domain});
}

// The map's value is true once a token is used, so unknown and used tokens are both turned down.
// contains must be asked first, because the const operator[] requires the key to exist.
bool Provider::IsRegistrationToken(const std::string& token) const {
  return registration_tokens_.contains(token) && !registration_tokens_[token].get<bool>();
}

bool Provider::IsAccessToken(const std::string& token) const {
  return std::find(access_tokens_.begin(), access_tokens_.end(), token) != access_tokens_.end();
}

Outcome<nlohmann::json> Provider::Register(const std::string& registration_token) {
  if (!IsRegistrationToken(registration_token)) {
    return std::unexpected(Refusal{401, "invalid or used registration token"});
  }
  // The mark makes the token good for one registration; a second try with it gets the 401 above.
  registration_tokens_[registration_token] = true;
  const std::string access_token = sim::RandomHex(32);
  access_tokens_.push_back(access_token);
  (void)Save();
  return nlohmann::json{{"accessToken", access_token}, {"id", sim::RandomUuid()}};
}

// No domain means every order; a given one must match exactly, and no match gives an empty list
// rather than a refusal.
std::vector<Order> Provider::List(const std::optional<std::string>& domain) const {
  std::vector<Order> out;
  for (const auto& order : orders_) {
    if (!domain || order.Domain == *domain) out.push_back(order);
  }
  return out;
}

// Returns a pointer into orders_, valid until AddOrder makes the vector grow, or null for an
// unknown id. The wanted id is lower-cased, so callers may send either case, but the stored ids
// have to be lower case.
Order* Provider::FindOrder(const std::string& cert_id) {
  const std::string wanted = util::ToLower(cert_id);
  for (auto& order : orders_) {
    if (order.CertId == wanted) return &order;
  }
  return nullptr;
}

Outcome<Order> Provider::Find(const std::string& cert_id) const {
  const std::string wanted = util::ToLower(cert_id);
  for (const auto& order : orders_) {
    if (order.CertId == wanted) return order;
  }
  return std::unexpected(Refusal{404, "certificate not found"});
}

Outcome<Order> Provider::SubmitCsr(const std::string& cert_id, const std::string& csr_pem) {
  Order* order = FindOrder(cert_id);
  if (order == nullptr) return std::unexpected(Refusal{404, "certificate not found"});
  // A request may be replaced while its challenge is still open, but not once the certificate is
  // issued.
  if (order->State != "Awaiting CSR" && order->State != "Awaiting Challenges Installation") {
    return std::unexpected(Refusal{409, "certificate is in state " + order->State});
  }
  auto req = sim::ReadReqPem(csr_pem);
  if (!req) return std::unexpected(Refusal{400, req.error().text()});
  sim::KeyPtr key(X509_REQ_get_pubkey(req->get()));
  // The request is signed with the private key belonging to the public key in it, so this check
  // shows that the sender holds that key.
  if (!key || X509_REQ_verify(req->get(), key.get()) != 1) {
    return std::unexpected(Refusal{400, "the signing request's signature does not verify"});
  }
  const auto names = sim::RequestDomains(req->get());
  // The order's domain must be among the names. Further names are accepted but do not reach the
  // certificate, as IssueLeaf is given the order's domain alone.
  if (std::find(names.begin(), names.end(), order->Domain) == names.end()) {
    return std::unexpected(Refusal{400, "the signing request does not name " + order->Domain});
  }
  order->CsrPem = csr_pem;
  order->State = "Awaiting Challenges Installation";
  // Each accepted request starts a new challenge. The previous id no longer matches anything, and
  // the cleared mark keeps RetryValidations away until the new file is reported as installed.
  order->ChallengeId = sim::RandomUuid();
  order->ChallengePath = "/.well-known/pki-validation/" + util::ToLower(sim::RandomHex(16)) + ".txt";
  // Three lines without a final newline: a random part, a fixed word and the domain. Validate
  // compares the fetched text with this exactly.
  order->ChallengeContent = sim::RandomHex(24) + "\nprovider-sim\n" + order->Domain;
  order->ChallengeMarked = false;
  order->ValidationError.clear();
  (void)Save();
  return *order;
}

// Fetches the challenge file and issues the certificate when its content matches. On failure only
// ValidationError changes: the state stays as it was, so RetryValidations can try again. Saving is
// left to the caller.
void Provider::Validate(Order& order) {
  auto body = FetchValidationFile(order.Domain, order.ChallengePath, settings_.FetchAddress);
  if (!body) {
    order.ValidationError = body.error().text();
  } else if (*body != order.ChallengeContent) {
    order.ValidationError = "validation file content differs";
  } else {
    auto req = sim::ReadReqPem(order.CsrPem);
    if (!req) {
      order.ValidationError = req.error().text();
      return;
    }
    sim::KeyPtr key(X509_REQ_get_pubkey(req->get()));
    const std::int64_t now = std::time(nullptr);
    // With ValidityDays 90 the leaf ends 90 * 86400 = 7776000 seconds from now.
    auto issued = ca_.IssueLeaf(key.get(), order.Domain, now - 60, now + settings_.ValidityDays * kDay);
    if (!issued) {
      order.ValidationError = issued.error().text();
      return;
    }
    order.Certificate = *issued;
    order.State = "Certificate Issued";
    order.ValidationError.clear();
  }
}

Outcome<Order> Provider::MarkChallengeInstalled(const std::string& challenge_id) {
  const std::string wanted = util::ToLower(challenge_id);
  for (auto& order : orders_) {
    // Orders without a challenge have an empty id and are passed over, so an empty wanted id
    // cannot match one of them.
    if (order.ChallengeId.empty() || order.ChallengeId != wanted) continue;
    // Marking a challenge again after issue changes nothing and still returns the order. A failed
    // validation is not a refusal either; the caller sees it from the unchanged state.
    if (order.State == "Awaiting Challenges Installation") {
      order.ChallengeMarked = true;
      Validate(order);
      (void)Save();
    }
    return order;
  }
  return std::unexpected(Refusal{404, "challenge not found"});
}

void Provider::RetryValidations() {
  bool changed = false;
  for (auto& order : orders_) {
    if (order.ChallengeMarked && order.State == "Awaiting Challenges Installation") {
      Validate(order);
      // Set even when the validation failed again, since the recorded error may be a different
      // one. One Save after the loop then covers all orders tried.
      changed = true;
    }
  }
  if (changed) (void)Save();
}

Outcome<Order> Provider::ConfirmInstallation(const std::string& cert_id, const std::string& installation_id) {
  Order* order = FindOrder(cert_id);
  if (order == nullptr) return std::unexpected(Refusal{404, "certificate not found"});
  // An installation can be confirmed only for an issued certificate. Confirming again overwrites
  // the earlier id, and an empty one reads as null in the model.
  if (!order->Certificate) return std::unexpected(Refusal{409, "certificate is in state " + order->State});
  order->InstallationId = installation_id;
  (void)Save();
  return *order;
}

}  // namespace provider_sim

/*
 * Answers the provider's HTTP protocol and an admin interface for tests on top of Provider. Every
 * protocol call goes through the wrapper made by Protocol, which takes the mutex, classifies the
 * bearer token, lets an injected failure answer first, checks the token's kind, runs the handler
 * and records the call. Admin routes share the mutex but are neither recorded nor subject to
 * injected failures. Handlers check the body, call Provider and pass on its Refusal as the HTTP
 * status.
 */
#include "provider_sim/server.hpp"

#include <fmt/format.h>

#include <cctype>
#include <ctime>
#include <fstream>

#include "common/crypto.hpp"
#include "common/https_server.hpp"

namespace provider_sim {
namespace {

// Errors share one shape, an object with a "message", whether they come from a body check or from
// Provider.
void Refuse(httplib::Response& res, const Refusal& refusal) {
  sim::ReplyJson(res, refusal.Status, nlohmann::json{{"message", refusal.Message}}.dump());
}

void Answer(httplib::Response& res, const nlohmann::json& body) { sim::ReplyJson(res, 200, body.dump()); }

void AnswerModel(httplib::Response& res, const Outcome<Order>& order) {
  if (!order) return Refuse(res, order.error());
  Answer(res, CertificateModel(*order));
}

// An issued order of a domain gone from the account, every member filled as the provider fills it.
nlohmann::json PastOrder(std::size_t i) {
  // A fixed time keeps these orders the same from call to call. They end at 1700000000 + 90 *
  // 86400 = 1707776000.
  constexpr std::int64_t kIssuedAt = 1'700'000'000;
  // The index is written in hexadecimal into the first and last group: 10 gives
  // 0000000a-0000-4000-8000-00000000000a, which has the form IsUuid accepts.
  const std::string id = fmt::format("{:08x}-0000-4000-8000-{:012x}", i, i);
  return CertificateModel({.Domain = fmt::format("past-{}.example", i),
                           .OrderId = id,
                           .CertId = id,
                           .State = "Certificate Issued",
                           .Certificate = Issued{.NotBefore = kIssuedAt,
                                                 .NotAfter = kIssuedAt + 90 * 86'400,
                                                 .Serial = fmt::format("{:032x}", i),
                                                 .Issuer = "provider-sim Test Issuing CA",
                                                 .ModulusSha1 = fmt::format("{:040x}", i * 7)},
                           .InstallationId = fmt::format("inst-{:08}", i)});
}

// Checks the form alone: 36 characters, dashes at positions 8, 13, 18 and 23, and hexadecimal
// digits of either case elsewhere. The cast is needed because isxdigit is undefined for negative
// char values.
bool IsUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Text that does not parse and JSON that is no object, such as an array, end in the same refusal.
Outcome<nlohmann::json> BodyObject(const httplib::Request& req) {
  try {
    auto body = nlohmann::json::parse(req.body);
    if (body.is_object()) return body;
  } catch (const nlohmann::json::exception&) {
  }
  return std::unexpected(Refusal{400, "the body must be a JSON object"});
}

// The body's "id", which must be UUID text.
Outcome<std::string> BodyId(const httplib::Request& req) {
  auto body = BodyObject(req);
  if (!body) return std::unexpected(body.error());
  // The id is returned in the case it was sent; Provider lower-cases it when searching.
  auto it = body->find("id");
  if (it == body->end() || !it->is_string() || !IsUuid(it->get<std::string>())) {
    return std::unexpected(Refusal{400, "id must be a UUID"});
  }
  return it->get<std::string>();
}

std::string BearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  // "Bearer " is seven characters long and compared case-sensitively. A missing or different
  // header gives an empty token, which Protocol records as "none".
  return header.starts_with("Bearer ") ? header.substr(7) : "";
}

// The domain that the status query asks for, or none for the unfiltered listing.
Outcome<std::optional<std::string>> ListFilter(const nlohmann::json& body) {
  // Missing, null and empty filters all mean the unfiltered listing.
  auto filters = body.find("filters");
  if (filters == body.end() || filters->is_null()) return std::nullopt;
  if (!filters->is_object()) return std::unexpected(Refusal{400, "filters must be an object"});
  std::optional<std::string> domain;
  for (const auto& [path, condition] : filters->items()) {
    // end() stands for "no $eq" when the condition is not an object as well, so the test below
    // covers both cases. The accepted form is {"order.domains.fqdn": {"$eq": "a.example"}}, which
    // yields a.example.
    const auto eq = condition.is_object() ? condition.find("$eq") : condition.end();
    if (path != "order.domains.fqdn" || eq == condition.end() || !eq->is_string()) {
      // An unknown filter is refused instead of ignored, as ignoring it would answer with more
      // orders than were asked for.
      return std::unexpected(Refusal{400, "unsupported filter " + path});
    }
    domain = eq->get<std::string>();
  }
  return domain;
}

// Reads "skip" or "take". Missing and null give no value, leaving the default to the caller;
// negative numbers, fractions and even 5.0 are refused, because JSON integers and floats are
// distinct types here.
Outcome<std::optional<std::int64_t>> Paging(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
    return std::unexpected(Refusal{400, std::string(name) + " must be a non-negative integer"});
  }
  return it->get<std::int64_t>();
}

}  // namespace

void ProviderServer::Mount(httplib::Server& server) {
  // This is the one endpoint that wants a registration token; the others want the access token it
  // hands out.
  Protocol(server, "/integrations/create", &ProviderServer::CreateIntegration, true);
  Protocol(server, "/certificates/list", &ProviderServer::ListCertificates, false);
  Protocol(server, "/certificates/request", &ProviderServer::RequestCertificate, false);
  Protocol(server, "/certificates/readPEMFormatted", &ProviderServer::ReadPem, false);
  Protocol(server, "/certificates/listChallenges", &ProviderServer::ListChallenges, false);
  Protocol(server, "/certificates/markChallengeInstalled", &ProviderServer::MarkChallengeInstalled, false);
  Protocol(server, "/certificates/confirmInstallation", &ProviderServer::ConfirmInstallation, false);

  // Admin paths are fixed and do not follow base_path_, so tests find them whatever base path is
  // set.
  const std::pair<const char*, Handler> admin[] = {
      {"/__admin/orders", &ProviderServer::AdminAddOrder},
      {"/__admin/registration-tokens", &ProviderServer::AdminRegistrationToken},
      {"/__admin/renew", &ProviderServer::AdminRenew},
      {"/__admin/fail", &ProviderServer::AdminFail},
      {"/__admin/fail/clear", &ProviderServer::AdminClearFailures},
  };
  for (const auto& [path, handler] : admin) {
    server.Post(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
      // httplib runs handlers on several threads and Provider has no lock of its own, so the admin
      // side has to take the same mutex as the protocol side.
      std::lock_guard guard(mutex_);
      (this->*handler)(req, res);
    });
  }
  server.Get("/__admin/state", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(mutex_);
    AdminState(req, res);
  });
}

void ProviderServer::Protocol(httplib::Server& server, const std::string& endpoint, Handler handler,
                              bool registration) {
  // Capturing by copy matters: endpoint and handler are parameters that are gone by the time a
  // request arrives. The object itself is captured as a pointer and must outlive the serving.
  server.Post(base_path_ + endpoint, [=, this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(mutex_);
    const std::string token = BearerToken(req);
    // A registration token that was already used is no longer recognised by IsRegistrationToken
    // and therefore counts as "invalid".
    std::string auth = token.empty() ? "none" : "invalid";
    if (provider_.IsAccessToken(token)) auth = "access";
    if (provider_.IsRegistrationToken(token)) auth = "registration";
    // Injection is asked before the token is checked, so it also hits unauthorised calls. The
    // handler is then skipped and the provider's state stays untouched.
    if (InjectFailure(endpoint, res)) {
      // the injected answer stands
    } else if (auth != (registration ? "registration" : "access")) {
      Refuse(res, {401, "unauthorized"});
    } else {
      (this->*handler)(req, res);
    }
    // Recording comes last because the status is known only now. The auth word was taken before
    // the handler ran, so a successful registration is logged as "registration" although its token
    // is used up by then.
    Record(endpoint, auth, req, res);
  });
}

bool ProviderServer::InjectFailure(const std::string& endpoint, httplib::Response& res) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    // The first matching entry in the order they were added wins, so an earlier "*" hides later
    // entries until it is used up or cleared.
    if (it->Endpoint != "*" && it->Endpoint != endpoint) continue;
    const nlohmann::json body = {{"message", "provider-sim: failure injected for " + endpoint}};
    // With an error code the failure is told by the header and the status is 200; the entry's
    // Status then plays no part.
    if (!it->ZErrorCode.empty()) {
      res.set_header("z-error-code", it->ZErrorCode);
      sim::ReplyJson(res, 200, body.dump());
    } else {
      sim::ReplyJson(res, it->Status, body.dump());
    }
    // Counts down entries with a limit: 2 becomes 1 after one answer, and the second answer
    // removes the entry. The default of -1 is never counted and lasts until cleared. The iterator
    // is invalid after erase, so the loop must not go on.
    if (it->Remaining > 0 && --it->Remaining == 0) failures_.erase(it);
    return true;
  }
  return false;
}

// Appends one line per protocol call to requests.jsonl; the bearer token itself is never written.
void ProviderServer::Record(const std::string& endpoint, const std::string& auth, const httplib::Request& req,
                            const httplib::Response& res) {
  // An empty body is logged as null and one that is not JSON as plain text, so malformed calls
  // leave a record too.
  nlohmann::json body = nullptr;
  if (!req.body.empty()) {
    try {
      body = nlohmann::json::parse(req.body);
    } catch (const nlohmann::json::exception&) {
      body = req.body;
    }
  }
  // Append mode keeps the lines of earlier runs. dump() without an indent puts no line break in
  // the record, which gives one JSON object per line.
  std::ofstream out(state_dir_ + "/requests.jsonl", std::ios::app);
  out << nlohmann::json{{"time", std::time(nullptr)},
                        {"endpoint", endpoint},
                        {"auth", auth},
                        {"status", res.status},
                        {"body", body}}
             .dump()
      << "\n";
}

void ProviderServer::CreateIntegration(const httplib::Request& req, httplib::Response& res) {
  auto body = BodyObject(req);
  if (!body) return Refuse(res, body.error());
  // The body is checked before Register so that a malformed call does not use up the registration
  // token. The tool's name must be there but is not looked at further.
  if (!body->contains("tool") || !(*body)["tool"].is_string()) return Refuse(res, {400, "tool is required"});
  auto answer = provider_.Register(BearerToken(req));
  if (!answer) return Refuse(res, answer.error());
  Answer(res, *answer);
}

void ProviderServer::ListCertificates(const httplib::Request& req, httplib::Response& res) {
  nlohmann::json body = nlohmann::json::object();
  // Unlike the other protocol endpoints, this one takes an empty body, which asks for the whole
  // list.
  if (!req.body.empty()) {
    auto parsed = BodyObject(req);
    if (!parsed) return Refuse(res, parsed.error());
    body = std::move(*parsed);
  }
  auto domain = ListFilter(body);
  if (!domain) return Refuse(res, domain.error());
  auto skip = Paging(body, "skip");
  if (!skip) return Refuse(res, skip.error());
  auto take = Paging(body, "take");
  if (!take) return Refuse(res, take.error());
  // Marked challenges are tried again before the list is built, so a certificate issued by this
  // retry already shows in this answer. An agent that polls the list thereby drives the
  // validation.
  provider_.RetryValidations();
  const auto orders = provider_.List(*domain);
  // Past orders follow the real ones and appear only without a domain filter. With 2 orders, 5
  // past ones, skip 1 and take 3, the total is 7 and the items are order 1 and past orders 0 and
  // 1.
  const std::size_t total = orders.size() + (*domain ? 0 : past_orders_);
  nlohmann::json items = nlohmann::json::array();
  const std::size_t first = static_cast<std::size_t>(skip->value_or(0));
  // Without "take" the page runs to the end. A skip beyond the total gives an empty page, while
  // the total still counts everything before paging.
  const std::size_t count = take->has_value() ? static_cast<std::size_t>(**take) : total;
  for (std::size_t i = first; i < total && i < first + count; ++i) {
    items.push_back(i < orders.size() ? CertificateModel(orders[i]) : PastOrder(i - orders.size()));
  }
  Answer(res, {{"items", items}, {"total", total}});
}

void ProviderServer::RequestCertificate(const httplib::Request& req, httplib::Response& res) {
  auto body = BodyObject(req);
  if (!body) return Refuse(res, body.error());
  auto id = BodyId(req);
  if (!id) return Refuse(res, id.error());
  auto content = body->find("content");
  if (content == body->end() || !content->is_string()) return Refuse(res, {400, "content is required"});
  // The content is the Base64 of the request's PEM text, so SubmitCsr receives PEM after decoding.
  auto csr = sim::Base64Decode(content->get<std::string>());
  if (!csr) return Refuse(res, {400, "content is not Base64: " + csr.error().text()});
  AnswerModel(res, provider_.SubmitCsr(*id, *csr));
}

void ProviderServer::ReadPem(const httplib::Request& req, httplib::Response& res) {
  auto id = BodyId(req);
  if (!id) return Refuse(res, id.error());
  auto order = provider_.Find(*id);
  if (!order) return Refuse(res, order.error());
  if (!order->Certificate) return Refuse(res, {409, "certificate is in state " + order->State});
  // The leaf comes first and the intermediate after it, joined into one PEM text and then encoded,
  // so the agent gets the full chain below the root.
  Answer(res, {{"content", sim::Base64Encode(order->Certificate->CertPem + provider_.IntermediatePem())}});
}

void ProviderServer::ListChallenges(const httplib::Request& req, httplib::Response& res) {
  auto id = BodyId(req);
  if (!id) return Refuse(res, id.error());
  auto order = provider_.Find(*id);
  if (!order) return Refuse(res, order.error());
  nlohmann::json items = nlohmann::json::array();
  // Before a signing request is accepted there is no challenge, and the answer is an empty list
  // rather than an error.
  if (!order->ChallengeId.empty()) {
    items.push_back({{"domain", order->Domain},
                     {"id", order->ChallengeId},
                     {"meta", {{"content", order->ChallengeContent}, {"filePath", order->ChallengePath}}},
                     {"method", "HTTP"}});
  }
  Answer(res, {{"items", items}, {"total", items.size()}});
}

void ProviderServer::MarkChallengeInstalled(const httplib::Request& req, httplib::Response& res) {
  auto id = BodyId(req);
  if (!id) return Refuse(res, id.error());
  // The id here names a challenge, not a certificate. The answer is 200 even when the validation
  // fails, so the caller has to look at the state.
  AnswerModel(res, provider_.MarkChallengeInstalled(*id));
}

void ProviderServer::ConfirmInstallation(const httplib::Request& req, httplib::Response& res) {
  auto body = BodyObject(req);
  if (!body) return Refuse(res, body.error());
  auto id = BodyId(req);
  if (!id) return Refuse(res, id.error());
  auto installation = body->find("installationId");
  // The member has to be present, but null is allowed; it is stored as an empty id and so clears
  // an earlier one.
  const bool valid = installation != body->end() && (installation->is_string() || installation->is_null());
  if (!valid) return Refuse(res, {400, "installationId must be a string or null"});
  AnswerModel(res,
              provider_.ConfirmInstallation(*id, installation->is_string() ? installation->get<std::string>() : ""));
}

void ProviderServer::AdminAddOrder(const httplib::Request& req, httplib::Response& res) {
  auto body = BodyObject(req);
  if (!body) return Refuse(res, body.error());
  // A missing domain becomes an empty one, which AddOrder refuses with 400.
  AnswerModel(res, provider_.AddOrder(body->value("domain", "")));
}

void ProviderServer::AdminRegistrationToken(const httplib::Request&, httplib::Response& res) {
  Answer(res, {{"token", provider_.MintRegistrationToken()}});
}

void ProviderServer::AdminRenew(const httplib::Request& req, httplib::Response& res) {
  auto body = BodyObject(req);
  if (!body) return Refuse(res, body.error());
  AnswerModel(res, provider_.Renew(body->value("domain", "")));
}

void ProviderServer::AdminFail(const httplib::Request& req, httplib::Response& res) {
  auto body = BodyObject(req);
  if (!body) return Refuse(res, body.error());
  try {
    // The defaults fail every protocol endpoint with 500 until cleared. A member of the wrong type
    // throws before anything is added, so a refused call leaves the list as it was.
    failures_.push_back({.Endpoint = body->value("endpoint", "*"),
                         .Status = body->value("status", 500),
                         .ZErrorCode = body->value("zErrorCode", ""),
                         .Remaining = body->value("times", -1)});
  } catch (const nlohmann::json::exception& e) {
    return Refuse(res, {400, e.what()});
  }
  Answer(res, {{"failures", failures_.size()}});
}

void ProviderServer::AdminClearFailures(const httplib::Request&, httplib::Response& res) {
  // Affects injected failures alone; orders, tokens and the request log stay.
  failures_.clear();
  Answer(res, {{"failures", 0}});
}

void ProviderServer::AdminState(const httplib::Request&, httplib::Response& res) { Answer(res, provider_.StateJson()); }

}  // namespace provider_sim

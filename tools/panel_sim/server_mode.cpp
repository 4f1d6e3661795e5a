#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <thread>

#include "common/args.hpp"
#include "common/crypto.hpp"
#include "common/https_server.hpp"
#include "panel_sim/envelope.hpp"
#include "panel_sim/installer.hpp"
#include "panel_sim/modes.hpp"
#include "util/form_encoding.hpp"
#include "util/text.hpp"

namespace panel_sim {
namespace {

// Accepts "cpanel user:token" with a token the account created, or basic authentication with
// the account password when account.json sets one.
bool Authorized(const Account& account, const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  if (header.starts_with("cpanel ")) {
    const std::string credential = header.substr(7);
    const auto colon = credential.find(':');
    if (colon == std::string::npos || credential.substr(0, colon) != account.User()) return false;
    StateLock lock(account);
    auto tokens = account.ReadJson("tokens.json", nlohmann::json::array());
    if (!tokens) return false;
    for (const auto& token : *tokens) {
      if (token.value("token", "") == credential.substr(colon + 1)) return true;
    }
    return false;
  }
  if (header.starts_with("Basic ") && !account.Password().empty()) {
    auto decoded = sim::Base64Decode(header.substr(6));
    return decoded && *decoded == account.User() + ":" + account.Password();
  }
  return false;
}

// The query as sent, in order, decoded with "+" as a space: the panel's form semantics, which
// the HTTP library's own query parsing does not apply.
Params QueryParams(const httplib::Request& req) {
  Params params;
  const auto mark = req.target.find('?');
  if (mark == std::string::npos) return params;
  for (const auto& piece : util::Split(req.target.substr(mark + 1), '&')) {
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    params.emplace_back(util::FormDecode(piece.substr(0, eq)),
                        eq == std::string::npos ? "" : util::FormDecode(piece.substr(eq + 1)));
  }
  return params;
}

util::Result<std::unique_ptr<httplib::SSLServer>> MakeServer(const sim::Args& args) {
  const std::string cert_file = args.Get("cert");
  const std::string key_file = args.Get("key");
  std::unique_ptr<httplib::SSLServer> server;
  if (!cert_file.empty()) {
    server = std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str());
  } else {
    auto key = sim::GenerateRsaKey(2048);
    if (!key) return std::unexpected(key.error());
    const auto now = std::time(nullptr);
    auto cert = sim::IssueCert({.CommonName = "panel-sim",
                                .DnsNames = {"localhost"},
                                .IpAddresses = {"127.0.0.1"},
                                .NotBefore = now - 60,
                                .NotAfter = now + 365 * 86400},
                               key->get(), nullptr, key->get());
    if (!cert) return std::unexpected(cert.error());
    server = std::make_unique<httplib::SSLServer>(cert->get(), key->get());
  }
  if (!server->is_valid()) return util::Fail("cannot set up TLS with the given certificate and key");
  return server;
}

void Answer(httplib::Response& res, const nlohmann::json& body) { sim::ReplyJson(res, 200, body.dump()); }

void Deny(httplib::Response& res) {
  res.status = 401;
  res.set_content("Access denied", "text/plain");
}

}  // namespace

int RunServer(const std::vector<std::string>& argv) {
  auto args = sim::Args::Parse(argv, {"state", "listen", "cert", "key", "install-hook", "ready-file", "stats-file"});
  if (!args) {
    std::cerr << "panel-sim serve: " << args.error().text() << "\n";
    return 2;
  }
  auto account = Account::Open(args->Get("state"));
  auto address = sim::ParseListenAddress(args->Get("listen", "127.0.0.1:2083"));
  auto server = account && address ? MakeServer(*args) : util::Result<std::unique_ptr<httplib::SSLServer>>{};
  for (const util::Err* err : {account ? nullptr : &account.error(), address ? nullptr : &address.error(),
                               server ? nullptr : &server.error()}) {
    if (err != nullptr) {
      std::cerr << "panel-sim serve: " << err->text() << "\n";
      return 1;
    }
  }

  Installer installer(*account, args->Get("install-hook"));
  const bool has_hook = !args->Get("install-hook").empty();
  // Installations made over HTTPS are applied before the reply goes out.
  const Context context{.account = *account, .Via = "web", .AfterInstall = [&] {
                          if (has_hook) installer.ApplyPending();
                        }};

  auto& http = **server;
  http.Get(R"(/execute/([A-Za-z0-9_]+)/([A-Za-z0-9_]+))", [&](const httplib::Request& req, httplib::Response& res) {
    if (!Authorized(*account, req)) return Deny(res);
    const Call call{.Version = 3, .Module = req.matches[1], .Function = req.matches[2], .Args = QueryParams(req)};
    Answer(res, UapiResult(Dispatch(context, call)));
  });
  http.Get("/json-api/cpanel", [&](const httplib::Request& req, httplib::Response& res) {
    if (!Authorized(*account, req)) return Deny(res);
    // The cpanel_jsonapi_* fields address the call; everything else is its arguments.
    Call call{.Version = 2};
    std::map<std::string, std::string> address;
    for (auto& [name, value] : QueryParams(req)) {
      if (name.starts_with("cpanel_jsonapi_")) {
        address[name] = value;
      } else {
        call.Args.emplace_back(std::move(name), std::move(value));
      }
    }
    call.Module = address["cpanel_jsonapi_module"];
    call.Function = address["cpanel_jsonapi_func"];
    if (address["cpanel_jsonapi_apiversion"] != "2") {
      return Answer(res, Cpapi2Envelope(call, Refuse("Only cpanel_jsonapi_apiversion=2 is served here.")));
    }
    if (address["cpanel_jsonapi_user"] != account->User()) {
      return Answer(res, Cpapi2Envelope(call, Refuse("cpanel_jsonapi_user does not name this account.")));
    }
    Answer(res, Cpapi2Envelope(call, Dispatch(context, call)));
  });

  // Installations recorded by the tools are picked up by polling the state directory.
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread poller([&] {
    std::unique_lock lock(mutex);
    while (has_hook && !stopping) {
      lock.unlock();
      installer.ApplyPending();
      lock.lock();
      wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping; });
    }
  });
  auto served =
      sim::ServeUntilSignalled(http, *address, {.Ready = args->Get("ready-file"), .Stats = args->Get("stats-file")});
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  poller.join();
  if (!served) {
    std::cerr << "panel-sim serve: " << served.error().text() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace panel_sim

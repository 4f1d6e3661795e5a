// provider-sim: a local stand-in for the certificate provider's HTTPS interface, for tests.

#include <httplib.h>

#include <iostream>

#include "common/args.hpp"
#include "common/https_server.hpp"
#include "provider_sim/server.hpp"
#include "util/fs.hpp"

namespace {

constexpr const char* kUsage =
    "usage: provider-sim --state DIR [--listen HOST:PORT] [--base-path PATH] [--server-name NAME ...]\n"
    "                    [--domain DOMAIN ...] [--registration-token TOKEN ...] [--fetch-address HOST:PORT]\n"
    "                    [--validity-days N] [--past-orders N] [--ready-file FILE] [--stats-file FILE]\n";

// Gives the exit status for failures while starting or serving; wrong usage returns 2 from main
// instead.
int Fail(const util::Err& err) {
  std::cerr << "provider-sim: " << err.text() << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = sim::Args::Parse(std::vector<std::string>(argv + 1, argv + argc),
                               {"state", "listen", "base-path", "server-name", "domain", "registration-token",
                                "fetch-address", "validity-days", "past-orders", "ready-file", "stats-file"});
  // A parse error is printed before the usage text, while a missing --state gets the usage text
  // alone. The test of args has to come first, as Get needs a parsed value.
  if (!args || args->Get("state").empty()) {
    std::cerr << (args ? "" : "provider-sim: " + args.error().text() + "\n") << kUsage;
    return 2;
  }
  const std::string state = args->Get("state");
  // The authority writes its files into this directory, so it must exist before LoadOrCreate runs.
  if (auto st = util::GlobalFs().MkdirAll(state, 0755); !st) return Fail(st.error());
  auto address = sim::ParseListenAddress(args->Get("listen", "127.0.0.1:8443"));
  if (!address) return Fail(address.error());
  auto ca = provider_sim::TestCa::LoadOrCreate(state);
  if (!ca) return Fail(ca.error());

  // A fresh server key and certificate from the test authority on every start, with the
  // intermediate behind it so that clients trusting root.pem verify the whole chain.
  auto server_key = sim::GenerateRsaKey(2048);
  if (!server_key) return Fail(server_key.error());
  auto names = args->All("server-name");
  // The defaults let a client on the same machine connect by name or by loopback address and still
  // match the certificate.
  if (names.empty()) names = {"localhost", "127.0.0.1"};
  auto server_cert = ca->IssueServerCert(server_key->get(), names);
  if (!server_cert) return Fail(server_cert.error());
  const auto& fs = util::GlobalFs();
  // The server's own certificate must come first in the file; TLS libraries take the first one as
  // the leaf and the rest as its chain.
  if (auto st = fs.WriteFile(state + "/server.pem", *server_cert + ca->IntermediatePem(), 0644); !st) {
    return Fail(st.error());
  }
  if (auto st = fs.WriteFile(state + "/server.key", sim::KeyPem(server_key->get()), 0600); !st) {
    return Fail(st.error());
  }

  std::int64_t validity_days = 90;
  std::size_t past_orders = 0;
  // stoll and stoul throw both for text that does not start with a number and for one out of
  // range, and either ends as a usage error.
  try {
    validity_days = std::stoll(args->Get("validity-days", "90"));
    past_orders = std::stoul(args->Get("past-orders", "0"));
  } catch (const std::exception&) {
    std::cerr << "provider-sim: --validity-days and --past-orders need a number\n";
    return 2;
  }
  // The authority moves into the provider here, so everything needed from it directly, such as the
  // server certificate, has to be issued above.
  auto provider = provider_sim::Provider::Open(
      {.StateDir = state, .FetchAddress = args->Get("fetch-address"), .ValidityDays = validity_days}, std::move(*ca));
  if (!provider) return Fail(provider.error());
  for (const auto& domain : args->All("domain")) {
    // AddOrder returns the existing order of a known domain, so a restart with the same --domain
    // carries on with the saved order.
    if (auto order = provider->AddOrder(domain); !order) return Fail(util::Err::Make(order.error().Message));
  }
  // A token already in the saved state keeps its used mark, so passing it again does not renew it.
  for (const auto& token : args->All("registration-token")) provider->MintRegistrationToken(token);

  // The constructor loads both files, which is why they are written earlier; is_valid tells
  // whether that worked.
  httplib::SSLServer server((state + "/server.pem").c_str(), (state + "/server.key").c_str());
  if (!server.is_valid()) return Fail(util::Err::Make("cannot set up TLS"));
  // The mounted handlers hold a pointer to this object, so it has to live for as long as requests
  // are served.
  provider_sim::ProviderServer routes(*provider, args->Get("base-path", "/api/v1/externalkeelcert/user"), state);
  routes.ListPastOrders(past_orders);
  routes.Mount(server);
  if (auto st = sim::ServeUntilSignalled(server, *address,
                                         {.Ready = args->Get("ready-file"), .Stats = args->Get("stats-file")});
      !st)
    return Fail(st.error());
  return 0;
}

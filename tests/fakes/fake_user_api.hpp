#pragma once

#include <map>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "support/uapi_payloads.hpp"

namespace fakes {

namespace uapi = adapters::control_panel::cpanel::uapi;

// A cPanel transport that answers every call from the payload text scripted under
// "<Module> <function>" and records what it was sent: `calls` holds each call's
// "<Module> <function>" in order, `sent` the calls themselves. Until a test scripts otherwise,
// every call the adapter makes succeeds with an empty answer, except the two account listings,
// which fail so that the panel falls back to its per-domain calls.
class FakeUserAPI : public uapi::UserAPI {
 public:
  std::map<std::string, util::Result<std::string>> payloads{
      {"Cron add_line", "{}"},
      {"Cron listcron", "[]"},
      {"Cron remove_line", "{}"},
      {"DomainInfo list_domains", testing_support::DomainListing("")},
      {"DomainInfo single_domain_data", "{}"},
      {"Fileman save_file_content", "{}"},
      {"SSL generate_csr", "{}"},
      {"SSL generate_key", "{}"},
      {"SSL install_ssl", "{}"},
      {"SSL installed_host", "{}"},
      {"SSL list_certs", "[]"},
      {"SSL list_keys", "[]"},
      {"Tokens create_full_access", R"({"token":"new-api-token"})"},
      {"Variables get_user_information", "{}"},
  };
  std::vector<std::string> calls;
  std::vector<uapi::Call> sent;

  // Scripts the answer to `call` as the JSON of `record`, or as its error.
  template <class Record>
  void Reply(const std::string& call, const Record& record) {
    payloads.insert_or_assign(call, testing_support::PayloadOf(record));
  }
  template <class Record>
  void Reply(const std::string& call, const util::Result<Record>& record) {
    payloads.insert_or_assign(call, record ? util::Result<std::string>(testing_support::PayloadOf(*record))
                                           : util::Result<std::string>(std::unexpected(record.error())));
  }
  void Refuse(const std::string& call, const std::string& error) { payloads.insert_or_assign(call, util::Fail(error)); }

  // The decoded value of argument `name` of every call `call` sent, in order.
  std::vector<std::string> Arguments(const std::string& call, std::string_view name) const {
    std::vector<std::string> values;
    for (const uapi::Call& each : sent) {
      if (each.Module + " " + each.Function == call) values.push_back(uapi::calls::Argument(each, name).value_or(""));
    }
    return values;
  }

  util::Status Send(const util::CancelToken&, const uapi::Call& call, const uapi::PayloadSink& payload) override {
    const std::string name = call.Module + " " + call.Function;
    calls.push_back(name);
    sent.push_back(call);
    auto scripted = payloads.find(name);
    if (scripted == payloads.end()) return util::Fail("fake UserAPI.Send: not scripted: " + name);
    if (!scripted->second) return std::unexpected(scripted->second.error());
    return payload ? payload(*scripted->second) : util::Status{};
  }
  util::Status RunAPICommand(const util::CancelToken&, uapi::UAPIVersion, const std::string&, const std::string&,
                             const std::vector<std::string>&, uapi::Result*) override {
    calls.push_back("RunAPICommand");
    return {};
  }
};

}  // namespace fakes

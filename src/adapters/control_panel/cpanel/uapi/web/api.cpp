/*
 * Turns a Call into an HTTPS request to the panel and hands the payload of a successful reply to a
 * sink. Send picks the URL builder and the request method by API version. Both request methods
 * pass an envelope of their own format to Execute, which does the transport and decoding, then
 * judge the status in that envelope before delivering its data. The secret_reply flag, derived
 * from the module and function, travels down to Execute, where it decides how much of a bad reply
 * an error may show.
 */
#include <fmt/format.h>

#include <algorithm>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/web/listener_owner.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"
#include "util/format_value.hpp"
#include "util/mask.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

// Lets the HTTP layer fill an envelope; a reply that holds a secret is never quoted by the
// parser's message.
class EnvelopeTarget : public core::ports::JsonTarget {
 public:
  EnvelopeTarget(Result& envelope, bool secret_reply) : envelope_(envelope), secret_reply_(secret_reply) {}

  // Swaps the parser's error for a fixed text when the reply is secret, since a parser's message
  // can contain pieces of the input.
  util::Status DecodeJson(std::string_view body) override {
    auto decoded = envelope_.DecodeJson(body);
    if (!decoded && secret_reply_) return util::Fail(std::string(kHiddenJsonError));
    return decoded;
  }

 private:
  // Refers to the envelope of the calling request method, so the target must not outlive that
  // call.
  Result& envelope_;
  bool secret_reply_;
};

// "Module function" of a UAPI URL; the query, which may hold a key, is left out.
std::string CallOf(std::string_view url) {
  constexpr std::string_view kExecute = "/execute/";
  url = url.substr(0, url.find('?'));
  const std::size_t path = url.find(kExecute);
  std::string call(path == std::string_view::npos ? url : url.substr(path + kExecute.size()));
  std::replace(call.begin(), call.end(), '/', ' ');
  return call;
}

util::Status Deliver(const std::string& payload, const PayloadSink& result) {
  // An empty sink means the caller wants no payload, as when RunAPICommand gets a null result; the
  // call still succeeds.
  if (!result) return {};
  return result(payload);
}

}  // namespace

std::string UserWebAPI::getUAPIUrl(const std::string& module, const std::string& function,
                                   const std::vector<std::string>& params) const {
  std::string url = fmt::format("https://{}/execute/{}/{}", address_, module, function);
  // Parameters are appended as they come, so each must already be encoded "key=value" text: "a=1"
  // and "b=2" give "?a=1&b=2".
  for (std::size_t i = 0; i < params.size(); ++i) url += (i == 0 ? "?" : "&") + params[i];
  return url;
}

std::string UserWebAPI::getCPAPI2Url(const std::string& module, const std::string& function,
                                     const std::vector<std::string>& params) const {
  // A missing username leaves an empty user in the URL, but such a URL is not sent, because
  // Execute refuses to run without the name.
  std::string url = fmt::format(
      "https://{}/json-api/cpanel?cpanel_jsonapi_user={}&cpanel_jsonapi_apiversion=2&cpanel_jsonapi_module={}"
      "&cpanel_jsonapi_func={}",
      address_, username.value_or(""), module, function);
  // The query already holds the fixed fields, so even the first parameter takes "&".
  for (const std::string& param : params) url += "&" + param;
  return url;
}

util::Status UserWebAPI::Execute(const std::string& method, const std::string& url, Result& envelope,
                                 bool secret_reply) {
  // Without the user's name neither form of authentication nor any CPAPI2 call can be built.
  if (!username) return util::Fail("cannot use the cPanel web interface: the current user could not be looked up");
  // The owner of the listener is checked before the first request, because a request carries the
  // credential. The flag is set only on success, so a failed check is repeated on the next call.
  if (!peer_checked_) {
    if (auto owned = CheckListenerOwnedByRoot(address_); !owned) return owned;
    peer_checked_ = true;
  }

  EnvelopeTarget target(envelope, secret_reply);
  auto request = apiClient->NewRequest();
  // The request keeps a pointer to this local target, which therefore has to stay alive until
  // Execute below has returned.
  request->SetResult(&target);
  auto response = request->Execute(method, url);
  if (!response) return util::FailWrap("failed to execute request: ", response.error());
  // A reply with an unsuccessful HTTP status is a separate case from no reply at all: its body
  // goes into the error, masked when it may hold a secret.
  if (!(*response)->IsSuccess()) {
    const std::string body = (*response)->String();
    return util::Fail("failed to execute request: " + (secret_reply ? util::MaskSecrets(body) : body));
  }
  return {};
}

util::Status UserWebAPI::uapiRequest(const std::string& method, const std::string& url, const PayloadSink& result,
                                     bool secret_reply) {
  records::APIV3Result envelope;
  if (auto sent = Execute(method, url, envelope, secret_reply); !sent) return sent;
  // A successful HTTP exchange is not enough: the envelope carries the outcome of the call itself.
  if (!envelope.Success()) {
    std::vector<std::string> errors;
    for (const std::string& error : envelope.Errors) errors.push_back(util::TrimUnicodeSpace(error));
    return util::Fail("cpanel returned zero status: " + util::FormatList(errors));
  }
  // Warnings are logged for successful calls only, under the name from CallOf so that the query
  // stays out of the log.
  LogWarnings(CallOf(url), envelope.Warnings);
  return Deliver(envelope.Data, result);
}

util::Status UserWebAPI::cpapi2Request(const std::string& method, const std::string& url, const PayloadSink& result,
                                       bool secret_reply) {
  records::APIV2Result envelope;
  if (auto sent = Execute(method, url, envelope, secret_reply); !sent) return sent;
  if (!envelope.Success()) {
    // cPanel may report failure without any text; that is still a failure.
    const auto error = envelope.Error();
    return util::Fail("cpanel returned zero status: " +
                      (error ? error->text() : std::string("CPAPI2 command failed without an error message")));
  }
  return Deliver(envelope.CpanelResult.Data, result);
}

util::Status UserWebAPI::uapiGetRequest(const std::string& url, const PayloadSink& result, bool secret_reply) {
  return uapiRequest("GET", url, result, secret_reply);
}

util::Status UserWebAPI::cpapi2GetRequest(const std::string& url, const PayloadSink& result, bool secret_reply) {
  return cpapi2Request("GET", url, result, secret_reply);
}

util::Status UserWebAPI::Send(const util::CancelToken&, const Call& call, const PayloadSink& result) {
  const bool secret_reply = RepliesWithSecret(call.Module, call.Function);
  // Any version other than kCPAPI2 is sent as UAPI; RunAPICommand refuses unknown versions before
  // they get here.
  if (call.Version == kCPAPI2) {
    return cpapi2GetRequest(getCPAPI2Url(call.Module, call.Function, call.Params), result, secret_reply);
  }
  return uapiGetRequest(getUAPIUrl(call.Module, call.Function, call.Params), result, secret_reply);
}

}  // namespace adapters::control_panel::cpanel::uapi::web

#include "panel_sim/api.hpp"

#include <ctime>

namespace panel_sim {
namespace {

Handler FindHandler(const Call& call) {
  if (call.Version == 2) return call.Module == "Cron" ? CronHandler(call.Function) : nullptr;
  if (call.Module == "SSL") return SslHandler(call.Function);
  if (call.Module == "DomainInfo") return DomainInfoHandler(call.Function);
  return AccountHandler(call.Module, call.Function);
}

// Test hook: a line "Module::function" (or "*") in the state file "failures" makes that call fail.
bool FailureRequested(const Account& account, const Call& call) {
  auto text = account.Read("failures");
  if (!text) return false;
  const std::string wanted = call.Module + "::" + call.Function;
  std::size_t start = 0;
  while (start <= text->size()) {
    auto end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    if (line == wanted || line == "*") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

Reply Succeed(nlohmann::json data) { return Reply{.Ok = true, .Data = std::move(data)}; }
Reply Refuse(std::string error) { return Reply{.Ok = false, .Data = nullptr, .Error = std::move(error)}; }

std::optional<std::string> Param(const Params& params, const std::string& name) {
  for (const auto& [key, value] : params) {
    if (key == name) return value;
  }
  return std::nullopt;
}

Reply Dispatch(const Context& context, const Call& call) {
  Reply reply;
  {
    StateLock lock(context.account);
    const Handler handler = FindHandler(call);
    if (handler == nullptr) {
      reply = Refuse("Unknown function " + call.Module + "::" + call.Function + " in API version " +
                     std::to_string(call.Version) + ".");
    } else if (FailureRequested(context.account, call)) {
      reply = Refuse("panel-sim: failure requested for " + call.Module + "::" + call.Function);
    } else {
      reply = handler(context, call.Args);
    }
    (void)context.account.Append("calls.log", std::to_string(std::time(nullptr)) + " " + context.Via + " " +
                                                  call.Module + "::" + call.Function + " " +
                                                  (reply.Ok ? "ok" : "failed"));
  }
  if (reply.Ok && call.Module == "SSL" && call.Function == "install_ssl" && context.AfterInstall) {
    context.AfterInstall();
  }
  return reply;
}

}  // namespace panel_sim

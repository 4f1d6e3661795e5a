#pragma once

// The user-level calls the stand-in answers, independent of how they arrive (tool or HTTPS).

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel_sim/account.hpp"

namespace panel_sim {

// Argument names and values, already decoded, in the order they arrived.
using Params = std::vector<std::pair<std::string, std::string>>;

struct Call {
  int Version = 3;  // 2 for the older CPAPI2 interface, 3 for UAPI
  std::string Module{};
  std::string Function{};
  Params Args{};
};

struct Reply {
  bool Ok = true;
  nlohmann::json Data{};  // the payload; null on failure
  std::string Error{};
  // Shown with a successful status too; none is written as null.
  std::vector<std::string> Messages{};
  std::vector<std::string> Warnings{};
  // The documentation marks some listings' metadata {"transformed": 1}.
  bool Transformed = false;
};

Reply Succeed(nlohmann::json data);
Reply Refuse(std::string error);

struct Context {
  const Account& account;
  std::string Via;  // "cli" or "web", written to the call log
  // Called after a certificate was installed, when the mode applies installations at once.
  std::function<void()> AfterInstall{};
};

// The first value of argument `name`, or none.
std::optional<std::string> Param(const Params& params, const std::string& name);

Reply Dispatch(const Context& context, const Call& call);

// The per-module handlers, each answering the functions of its module or none.
using Handler = Reply (*)(const Context&, const Params&);
Handler SslHandler(const std::string& function);
Handler DomainInfoHandler(const std::string& function);
Handler AccountHandler(const std::string& module, const std::string& function);
Handler CronHandler(const std::string& function);

}  // namespace panel_sim

#include <pwd.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "common/crypto.hpp"
#include "panel_sim/api.hpp"
#include "util/fs.hpp"

namespace panel_sim {
namespace {

namespace fs = std::filesystem;

util::Result<nlohmann::json> Tokens(const Account& account) {
  return account.ReadJson("tokens.json", nlohmann::json::array());
}

Reply CreateTokenCall(const Context& context, const Params& params) {
  const std::string name = Param(params, "name").value_or("");
  if (name.empty()) return Refuse("You must specify the \"name\" parameter.");
  auto tokens = Tokens(context.account);
  if (!tokens) return Refuse(tokens.error().text());
  for (const auto& token : *tokens) {
    if (token.value("name", "") == name) return Refuse("An API token with the name \"" + name + "\" already exists.");
  }
  const nlohmann::json created = {{"name", name}, {"token", sim::RandomToken()}, {"create_time", std::time(nullptr)}};
  tokens->push_back(created);
  if (auto st = context.account.WriteJson("tokens.json", *tokens, 0600); !st) return Refuse(st.error().text());
  return Succeed({{"token", created["token"]}, {"create_time", created["create_time"]}});
}

Reply RevokeTokenCall(const Context& context, const Params& params) {
  const std::string name = Param(params, "name").value_or("");
  auto tokens = Tokens(context.account);
  if (!tokens) return Refuse(tokens.error().text());
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& token : *tokens) {
    if (token.value("name", "") != name) kept.push_back(token);
  }
  if (kept.size() == tokens->size()) return Refuse("The API token \"" + name + "\" does not exist.");
  if (auto st = context.account.WriteJson("tokens.json", kept, 0600); !st) return Refuse(st.error().text());
  return Succeed(1);
}

Reply ListTokensCall(const Context& context, const Params&) {
  auto tokens = Tokens(context.account);
  if (!tokens) return Refuse(tokens.error().text());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& token : *tokens) list.push_back({{"name", token["name"]}, {"create_time", token["create_time"]}});
  return Succeed(list);
}

// Files may only be written inside the account's home directory, as on a real panel.
Reply SaveFileContentCall(const Context& context, const Params& params) {
  const std::string file = Param(params, "file").value_or("");
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    return Refuse("Invalid file name \"" + file + "\".");
  }
  const fs::path home = fs::weakly_canonical(context.account.Home());
  fs::path dir = Param(params, "dir").value_or("");
  if (dir.is_relative()) dir = home / dir;
  std::error_code ec;
  dir = fs::weakly_canonical(dir, ec);
  const auto [home_end, dir_it] = std::mismatch(home.begin(), home.end(), dir.begin(), dir.end());
  if (ec || home_end != home.end())
    return Refuse("The directory \"" + dir.string() + "\" is outside the home directory.");
  if (!fs::is_directory(dir)) return Refuse("The directory \"" + dir.string() + "\" does not exist.");
  const std::string path = (dir / file).string();
  if (auto st = util::GlobalFs().WriteFile(path, Param(params, "content").value_or(""), 0644); !st) {
    return Refuse(st.error().text());
  }
  ChownLike(path, dir.string());
  return Succeed({{"from_charset", "UTF-8"}, {"path", path}, {"to_charset", "UTF-8"}});
}

Reply UserInformationCall(const Context& context, const Params&) {
  const Account& account = context.account;
  const passwd* entry = ::getpwnam(account.User().c_str());
  nlohmann::json domains = nlohmann::json::array();
  for (const auto& entry : account.Domains()) domains.push_back(entry.Domain);
  return Succeed({{"user", account.User()},
                  {"home", account.Home()},
                  {"domain", account.Domains().front().Domain},
                  {"domains", domains},
                  {"uid", entry != nullptr ? static_cast<std::int64_t>(entry->pw_uid) : -1},
                  {"gid", entry != nullptr ? static_cast<std::int64_t>(entry->pw_gid) : -1},
                  {"contact_email", ""},
                  {"created", "1700000000"},
                  {"dead_domains", nlohmann::json::array()},
                  {"feature", {{"sslinstall", 1}, {"sslmanager", 1}}},
                  {"mxcheck", nlohmann::json::object()},
                  {"owner", "root"},
                  {"plan", "default"},
                  {"shell", "/bin/bash"},
                  {"ssl_default_key_type", "rsa2048"},
                  {"theme", "jupiter"},
                  {"utf8_mailbox", 1},
                  {"uuid", "00000000-0000-4000-8000-000000000000"}});
}

}  // namespace

Handler AccountHandler(const std::string& module, const std::string& function) {
  static const std::map<std::string, Handler> handlers = {
      {"Tokens::create_full_access", CreateTokenCall},
      {"Tokens::revoke", RevokeTokenCall},
      {"Tokens::list", ListTokensCall},
      {"Fileman::save_file_content", SaveFileContentCall},
      {"User::get_user_information", UserInformationCall},
  };
  auto it = handlers.find(module + "::" + function);
  return it == handlers.end() ? nullptr : it->second;
}

}  // namespace panel_sim

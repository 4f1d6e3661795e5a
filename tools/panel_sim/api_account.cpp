/*
 * Answers a simulated panel's account calls: full-access API tokens, saving a file under the home
 * directory, and facts about the user. AccountHandler maps a module and function name to a
 * handler, which takes the account context and the request's parameters and returns a Reply. Bad
 * parameters and error results become a Refuse reply with a text. The token calls share
 * tokens.json: each loads the whole array, and those that change it write the whole array back.
 */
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

// The three token calls load the store through here and walk the result as an array of objects, so
// its file name is agreed in one place for reading.
util::Result<nlohmann::json> Tokens(const Account& account) {
  return account.ReadJson("tokens.json", nlohmann::json::array());
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/create_full_access/ ; the duplicate-name
// text is the stand-in's, the documentation gives none.
Reply CreateTokenCall(const Context& context, const Params& params) {
  const std::string name = Param(params, "name").value_or("");
  if (name.empty()) return Refuse("You must specify the \"name\" parameter.");
  auto tokens = Tokens(context.account);
  if (!tokens) return Refuse(tokens.error().text());
  // The name is the only handle RevokeTokenCall has on a token, so it must stay unique. The
  // comparison is exact: names that differ in case are different tokens.
  for (const auto& token : *tokens) {
    if (token.value("name", "") == name) return Refuse("An API token with the name \"" + name + "\" already exists.");
  }
  nlohmann::json created = {{"name", name}, {"token", sim::RandomToken()}, {"create_time", std::time(nullptr)}};
  if (const auto expires = Param(params, "expires_at")) {
    // std::stoll throws for text that does not start with a number and for a value out of range.
    // Nothing is written yet, so the refusal leaves the stored tokens as they were.
    try {
      created["expires_at"] = std::stoll(*expires);
    } catch (const std::exception&) {
      return Refuse("The \"expires_at\" parameter must be a Unix time.");
    }
  }
  tokens->push_back(created);
  // The token goes into the reply only after the write succeeded, so a caller does not receive one
  // that was not stored. The mode is 0600 because the file holds token values in plain text;
  // RevokeTokenCall has to pass the same mode.
  if (auto st = context.account.WriteJson("tokens.json", *tokens, 0600); !st) return Refuse(st.error().text());
  return Succeed({{"create_time", created["create_time"]}, {"token", created["token"]}});
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/revoke/ :
// 1 "the system removed the API token or the API token doesn't exist".
Reply RevokeTokenCall(const Context& context, const Params& params) {
  const std::string name = Param(params, "name").value_or("");
  if (name.empty()) return Refuse("You must specify the \"name\" parameter.");
  auto tokens = Tokens(context.account);
  if (!tokens) return Refuse(tokens.error().text());
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& token : *tokens) {
    if (token.value("name", "") != name) kept.push_back(token);
  }
  // An unchanged size means no entry had the name: with three stored tokens, revoking a known one
  // leaves 2 and rewrites the file, an unknown one leaves 3 and skips the write. Both answer 1.
  if (kept.size() != tokens->size()) {
    if (auto st = context.account.WriteJson("tokens.json", kept, 0600); !st) return Refuse(st.error().text());
  }
  return Succeed(1);
}

// Tokens::list entries as cPanel's published API description gives them; every token here
// has full access.
Reply ListTokensCall(const Context& context, const Params&) {
  auto tokens = Tokens(context.account);
  if (!tokens) return Refuse(tokens.error().text());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& token : *tokens) {
    // create_time and name are read without a fallback, so stored entries need both, as
    // CreateTokenCall writes them; expires_at is optional and becomes null. The token value is
    // left out of the list.
    list.push_back({{"create_time", token["create_time"]},
                    {"expires_at", token.contains("expires_at") ? token["expires_at"] : nlohmann::json(nullptr)},
                    {"features", nlohmann::json::array()},
                    {"has_full_access", 1},
                    {"name", token["name"]},
                    {"readonly", 0}});
  }
  return Succeed(list);
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/save_file_content/ :
// files may only be written inside the account's home directory, as on a real panel. The page
// gives no mode for the saved file; it is written 0644 whatever the mask, as the web server
// (another user) must read a validation file.
Reply SaveFileContentCall(const Context& context, const Params& params) {
  const std::string file = Param(params, "file").value_or("");
  // Keeps the name a single path component, so that joining it to dir below cannot change the
  // directory that was checked.
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    return Refuse("Invalid file name \"" + file + "\".");
  }
  // Home and dir are both resolved before the comparison, because links and ".." would make a
  // comparison of the raw paths meaningless.
  const fs::path home = fs::weakly_canonical(context.account.Home());
  fs::path dir = Param(params, "dir").value_or("");
  if (dir.is_relative()) dir = home / dir;
  std::error_code ec;
  dir = fs::weakly_canonical(dir, ec);
  // Compares component by component and accepts when home is used up. With home /home/al, the
  // directory /home/al/www passes, while /home/alice stops at "al" against "alice" and is refused,
  // which a plain string prefix test would let through.
  const auto [home_end, dir_it] = std::mismatch(home.begin(), home.end(), dir.begin(), dir.end());
  if (ec || home_end != home.end())
    return Refuse("The directory \"" + dir.string() + "\" is outside the home directory.");
  // weakly_canonical accepts a path whose tail does not exist, so existence needs its own check.
  if (!fs::is_directory(dir)) return Refuse("The directory \"" + dir.string() + "\" does not exist.");
  const std::string path = (dir / file).string();
  if (auto st = util::GlobalFs().WriteFile(path, Param(params, "content").value_or(""), 0644); !st) {
    return Refuse(st.error().text());
  }
  ChownLike(path, dir.string());
  return Succeed({{"from_charset", "UTF-8"}, {"path", path}, {"to_charset", "UTF-8"}});
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/Variables-get_user_information :
// uid, gid and the times are integers; each maximum_* is "unlimited" or an integer (both
// forms appear). `name`, or name-0, name-1, ..., picks the values returned.
Reply UserInformationCall(const Context& context, const Params& params) {
  const Account& account = context.account;
  // Null when the system has no such user; uid and gid are then answered as 0. The entry lies in
  // static storage that another passwd lookup may overwrite.
  const passwd* entry = ::getpwnam(account.User().c_str());
  nlohmann::json domains = nlohmann::json::array();
  nlohmann::json mxcheck = nlohmann::json::object();
  for (const auto& domain : account.Domains()) {
    domains.push_back(domain.Domain);
    mxcheck[domain.Domain] = "local";
  }
  // As configured, "system" included; unset, the type new keys get.
  const auto configured = account.Config().find("ssl_default_key_type");
  const std::string key_type = configured != account.Config().end() && configured->is_string()
                                   ? configured->get<std::string>()
                                   : account.DefaultKeyType();
  const std::int64_t created = account.ModifiedAt("account.json");
  // Built in full on each call, because its keys also decide which variable names the filter below
  // knows. front() needs an account with at least one domain.
  nlohmann::json all = {{"backup_enabled", 1},
                        {"bandwidth_limit", 0},
                        {"cgi_enabled", 1},
                        {"contact_email", ""},
                        {"contact_email_2", ""},
                        {"cpanel_root_directory", "/usr/local/cpanel"},
                        {"created", created},
                        {"created_in_version", "11.110.0.0"},
                        {"database_owner", account.User()},
                        {"dead_domains", nlohmann::json::array()},
                        {"demo_mode", 0},
                        {"disk_block_limit", 0},
                        {"dkim_enabled", 1},
                        {"domain", account.Domains().front().Domain},
                        {"domains", domains},
                        {"feature", {{"sslinstall", 1}, {"sslmanager", 1}}},
                        {"feature_list", "default"},
                        {"gid", entry != nullptr ? static_cast<std::int64_t>(entry->pw_gid) : 0},
                        {"home", account.Home()},
                        {"home_directory_links", nlohmann::json::array()},
                        {"ip", "127.0.0.1"},
                        {"lang", "en"},
                        {"last_modified", created},
                        {"legacy_backup_enabled", 0},
                        {"locale", "en"},
                        {"mailbox_format", "maildir"},
                        {"maximum_addon_domains", 10},
                        {"maximum_databases", "unlimited"},
                        {"maximum_defer_fail_percentage", "unlimited"},
                        {"maximum_email_account_disk_quota", "unlimited"},
                        {"maximum_emails_per_hour", 0},
                        {"maximum_ftp_accounts", "unlimited"},
                        {"maximum_mail_accounts", 25},
                        {"maximum_mailing_lists", "unlimited"},
                        {"maximum_parked_domains", 5},
                        {"maximum_passenger_apps", 4},
                        {"maximum_subdomains", "unlimited"},
                        {"mxcheck", mxcheck},
                        {"owner", "root"},
                        {"package_extensions", nlohmann::json::array()},
                        {"plan", "default"},
                        {"shell", "/bin/bash"},
                        {"spf_enabled", 1},
                        {"ssl_default_key_type", key_type},
                        {"theme", "jupiter"},
                        {"uid", entry != nullptr ? static_cast<std::int64_t>(entry->pw_uid) : 0},
                        {"user", account.User()},
                        {"utf8_mailbox", 1}};
  nlohmann::json picked = nlohmann::json::object();
  // The parameter's value selects the variable: name-0=user and name-1=ip return just those two.
  // One unknown name refuses the whole call, and a variable asked for twice appears once. Without
  // such a parameter nothing is picked and the full set is returned.
  for (const auto& [name, value] : params) {
    if (name != "name" && !name.starts_with("name-")) continue;
    if (!all.contains(value)) return Refuse("The variable \"" + value + "\" does not exist.");
    picked[value] = all[value];
  }
  return Succeed(picked.empty() ? all : picked);
}

}  // namespace

// Looks up "module::function" exactly as spelled and returns a null handler for an unknown pair,
// so the caller must test the result before calling it.
Handler AccountHandler(const std::string& module, const std::string& function) {
  static const std::map<std::string, Handler> handlers = {
      {"Tokens::create_full_access", CreateTokenCall},
      {"Tokens::revoke", RevokeTokenCall},
      {"Tokens::list", ListTokensCall},
      {"Fileman::save_file_content", SaveFileContentCall},
      {"Variables::get_user_information", UserInformationCall},
  };
  auto it = handlers.find(module + "::" + function);
  return it == handlers.end() ? nullptr : it->second;
}

}  // namespace panel_sim

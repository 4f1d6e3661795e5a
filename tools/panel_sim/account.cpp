#include "panel_sim/account.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "util/fs.hpp"
#include "util/user.hpp"

namespace panel_sim {
namespace {

std::string Text(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string ParentDir(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

util::Result<Account> Account::Open(const std::string& state_dir) {
  Account account;
  account.state_dir_ = state_dir;
  auto text = util::GlobalFs().ReadFile(state_dir + "/account.json");
  if (!text) return util::FailWrap("cannot read the account description: ", text.error());
  try {
    account.config_ = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return util::Fail(std::string("invalid account.json: ") + e.what());
  }
  if (!account.config_.is_object() || !account.config_.contains("main_domain")) {
    return util::Fail("invalid account.json: main_domain is missing");
  }
  const auto self = util::LookupCurrentUser();
  account.user_ = Text(account.config_, "user");
  if (account.user_.empty() && self) account.user_ = self->Name;
  account.home_ = Text(account.config_, "home");
  if (account.home_.empty() && self) account.home_ = self->Home;
  account.password_ = Text(account.config_, "password");
  return account;
}

std::string Account::SystemKeyType() const {
  const auto bits = config_.find("key_bits");
  return "rsa-" + std::to_string(bits != config_.end() && bits->is_number_integer() ? bits->get<int>() : 2048);
}

std::string Account::DefaultKeyType() const {
  const std::string type = Text(config_, "ssl_default_key_type");
  return type.empty() || type == "system" ? SystemKeyType() : type;
}

std::vector<DomainEntry> Account::Domains() const {
  auto entry = [](const nlohmann::json& item, const char* type) {
    return DomainEntry{.Domain = Text(item, "domain"), .DocumentRoot = Text(item, "documentroot"), .Type = type};
  };
  const DomainEntry main = entry(config_["main_domain"], "main_domain");
  std::vector<DomainEntry> out{main};
  for (const auto& item : config_.value("addon_domains", nlohmann::json::array())) {
    out.push_back(entry(item, "addon_domain"));
  }
  for (const auto& item : config_.value("parked_domains", nlohmann::json::array())) {
    if (item.is_string()) out.push_back({.Domain = item, .DocumentRoot = main.DocumentRoot, .Type = "parked_domain"});
  }
  for (const auto& item : config_.value("sub_domains", nlohmann::json::array()))
    out.push_back(entry(item, "sub_domain"));
  return out;
}

std::optional<DomainEntry> Account::FindDomain(const std::string& name) const {
  for (auto& entry : Domains()) {
    if (entry.Domain == name) return entry;
  }
  return std::nullopt;
}

util::Result<std::string> Account::Read(const std::string& relative) const {
  return util::GlobalFs().ReadFile(PathOf(relative));
}

util::Status Account::Write(const std::string& relative, const std::string& content, unsigned mode) const {
  const std::string path = PathOf(relative);
  if (auto st = util::GlobalFs().MkdirAll(ParentDir(path), 0755); !st) return st;
  GiveToOwner(ParentDir(path));
  if (auto st = util::GlobalFs().WriteFile(path, content, mode); !st) return st;
  GiveToOwner(path);
  return {};
}

util::Status Account::Append(const std::string& relative, const std::string& line) const {
  const std::string path = PathOf(relative);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return util::Fail("cannot open " + path);
  const std::string text = line + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  GiveToOwner(path);
  return written ? util::Status{} : util::Fail("cannot append to " + path);
}

util::Result<nlohmann::json> Account::ReadJson(const std::string& relative, nlohmann::json fallback) const {
  if (util::GlobalFs().Stat(PathOf(relative)) == util::FileState::Missing) return fallback;
  auto text = Read(relative);
  if (!text) return std::unexpected(text.error());
  try {
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return util::Fail("invalid " + relative + ": " + e.what());
  }
}

util::Status Account::WriteJson(const std::string& relative, const nlohmann::json& value, unsigned mode) const {
  return Write(relative, value.dump(2), mode);
}

std::int64_t Account::ModifiedAt(const std::string& relative) const {
  struct stat info {};
  return ::stat(PathOf(relative).c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : 0;
}

std::vector<std::string> Account::ListFiles(const std::string& relative_dir) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(relative_dir), ec)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Account::GiveToOwner(const std::string& path) const { ChownLike(path, state_dir_); }

void ChownLike(const std::string& path, const std::string& reference) {
  if (::geteuid() != 0) return;
  struct stat owner {};
  if (::stat(reference.c_str(), &owner) == 0) (void)::chown(path.c_str(), owner.st_uid, owner.st_gid);
}

StateLock::StateLock(const Account& account) {
  const std::string path = account.PathOf(".lock");
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ >= 0) {
    account.GiveToOwner(path);
    ::flock(fd_, LOCK_EX);
  }
}

StateLock::~StateLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace panel_sim

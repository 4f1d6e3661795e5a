#pragma once

// The hosting account behind both modes of the panel stand-in: its description (account.json,
// written by whoever sets the stand-in up) and the files the panel keeps for it in the state
// directory. Every call takes the directory lock first, because the tools (run as the account
// user) and the server (run as root) share the directory.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/err.hpp"

namespace panel_sim {

struct DomainEntry {
  std::string Domain{};
  std::string DocumentRoot{};
  std::string Type{};  // main_domain, addon_domain, sub_domain or parked_domain
};

class Account {
 public:
  static util::Result<Account> Open(const std::string& state_dir);

  const std::string& StateDir() const { return state_dir_; }
  const std::string& User() const { return user_; }
  const std::string& Home() const { return home_; }
  const std::string& Password() const { return password_; }
  const nlohmann::json& Config() const { return config_; }
  // The key type new keys get unless a call names one: ssl_default_key_type, else the server's.
  std::string DefaultKeyType() const;
  // The server's own default: rsa-2048, or RSA of key_bits where account.json sets that.
  std::string SystemKeyType() const;

  // Main, addon, parked, then sub domains: the order of the panel's own listing.
  std::vector<DomainEntry> Domains() const;
  std::optional<DomainEntry> FindDomain(const std::string& name) const;

  std::string PathOf(const std::string& relative) const { return state_dir_ + "/" + relative; }
  util::Result<std::string> Read(const std::string& relative) const;
  // Replaces the file whole; when run as root the file is handed to the state directory's owner,
  // so the tools running as the account user can still rewrite it.
  util::Status Write(const std::string& relative, const std::string& content, unsigned mode) const;
  util::Status Append(const std::string& relative, const std::string& line) const;
  // A JSON file of the state directory, or `fallback` when it does not exist yet.
  util::Result<nlohmann::json> ReadJson(const std::string& relative, nlohmann::json fallback) const;
  util::Status WriteJson(const std::string& relative, const nlohmann::json& value, unsigned mode = 0644) const;
  // The file's modification time in Unix seconds, 0 when it does not exist.
  std::int64_t ModifiedAt(const std::string& relative) const;
  // Sorted names of the files in a subdirectory; none when it does not exist.
  std::vector<std::string> ListFiles(const std::string& relative_dir) const;
  // Hands a path of the state directory to the directory's owner when this process runs as root.
  void GiveToOwner(const std::string& path) const;

 private:
  std::string state_dir_;
  nlohmann::json config_;
  std::string user_;
  std::string home_;
  std::string password_;
};

// Holds the state directory's lock for its lifetime.
// When run as root, gives `path` the owner and group of `reference`; otherwise does nothing.
void ChownLike(const std::string& path, const std::string& reference);

class StateLock {
 public:
  explicit StateLock(const Account& account);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace panel_sim

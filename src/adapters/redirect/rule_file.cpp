#include "adapters/redirect/rule_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "util/fs.hpp"

namespace adapters::redirect {
namespace {

constexpr mode_t kNewFileMode = 0644;

// The web server reads this file on every request, so it is replaced as a whole where we
// can: a failed write then leaves the old rules, never half a file. A file owned by someone
// else (or reached through a link) can only be rewritten in place without changing who owns it.
util::Status Rewrite(const std::string& path, const std::string& content) {
  struct stat st {};
  const util::Fs& fs = util::GlobalFs();
  if (::lstat(path.c_str(), &st) != 0) return fs.WriteFile(path, content, kNewFileMode);
  if (S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) return fs.WriteFile(path, content, kNewFileMode);
  return fs.WriteFileAtomic(path, content, st.st_mode & 07777);
}

}  // namespace

util::Status AddRuleToFile(const std::string& path, const std::string& rule) {
  const util::Fs& fs = util::GlobalFs();
  auto content = fs.ReadFile(path);
  if (!content) {
    if (fs.Stat(path) != util::FileState::Missing) return std::unexpected(content.error());
    return Rewrite(path, rule);
  }
  if (content->find(rule) != std::string::npos) return {};
  return Rewrite(path, rule + *content);
}

util::Status RemoveRuleFromFile(const std::string& path, const std::string& rule) {
  const util::Fs& fs = util::GlobalFs();
  auto content = fs.ReadFile(path);
  if (!content) {
    if (fs.Stat(path) == util::FileState::Missing) return {};
    return std::unexpected(content.error());
  }
  std::string kept;
  std::size_t start = 0;
  for (std::size_t at; (at = content->find(rule, start)) != std::string::npos; start = at + rule.size()) {
    kept.append(*content, start, at - start);
  }
  kept.append(*content, start);
  return Rewrite(path, kept);
}

}  // namespace adapters::redirect

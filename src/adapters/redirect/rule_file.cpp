#include "adapters/redirect/rule_file.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "adapters/redirect/rule_block.hpp"
#include "util/fs.hpp"
#include "util/limits.hpp"

namespace adapters::redirect {
namespace {

constexpr mode_t kNewFileMode = 0644;
// The web server parses the whole file on every request; one past this size is no rule file
// the agent should hold in memory, nor one it wrote.

// Opened without waiting, so that a named pipe cannot hold the run (and with it the run lock).
util::Result<std::string> ReadRuleFile(const std::string& path) {
  return util::GlobalFs().ReadRegularFile(path, util::limits::kRuleFileBytes);
}

// The file the rules really go to. A link is followed only to a file inside the directory
// that holds it (the document root): anything else the account owns must never receive
// rewrite rules, and a dangling link must not make a file appear somewhere else.
util::Result<std::string> ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  const std::filesystem::path link(path);
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::canonical(link, ec);
  if (ec) return util::Fail("not writing " + path + ": it is a link whose target cannot be resolved: " + ec.message());
  const std::filesystem::path root = std::filesystem::canonical(link.has_parent_path() ? link.parent_path() : ".", ec);
  if (ec) return util::Fail("not writing " + path + ": its directory cannot be resolved: " + ec.message());
  const std::filesystem::path inside = target.lexically_relative(root);
  if (inside.empty() || inside == "." || *inside.begin() == "..") {
    return util::Fail("not writing " + path + ": it links to " + target.string() + ", outside the document root");
  }
  return target.string();
}

// The web server reads this file on every request, so it is replaced as a whole, keeping
// mode, owner and group: a file the server reads through its group must stay readable. What a
// killed earlier write left beside it goes first.
util::Status Rewrite(const std::string& path, const std::string& content) {
  const util::Fs& fs = util::GlobalFs();
  fs.RemoveLeftovers(path);
  if (fs.Stat(path) == util::FileState::Missing) return fs.WriteFile(path, content, kNewFileMode);
  return fs.ReplaceFileKeepingOwner(path, content);
}

}  // namespace

util::Status AddRuleToFile(const core::models::RuleFile& file, const std::string& rule) {
  auto target = ResolveTarget(file.Path());
  if (!target) return std::unexpected(target.error());
  const util::Fs& fs = util::GlobalFs();
  auto content = ReadRuleFile(*target);
  if (!content) {
    if (fs.Stat(*target) != util::FileState::Missing) return std::unexpected(content.error());
    return Rewrite(*target, rule);
  }
  if (FindRuleBlock(*content, rule)) {
    fs.RemoveLeftovers(*target);
    return {};
  }
  return Rewrite(*target, rule + *content);
}

util::Result<bool> RuleInFile(const core::models::RuleFile& file, const std::string& rule) {
  auto target = ResolveTarget(file.Path());
  if (!target) return std::unexpected(target.error());
  auto content = ReadRuleFile(*target);
  if (!content) return std::unexpected(content.error());
  return FindRuleBlock(*content, rule).has_value();
}

util::Status RemoveRuleFromFile(const core::models::RuleFile& file, const std::string& rule) {
  auto target = ResolveTarget(file.Path());
  if (!target) return std::unexpected(target.error());
  const util::Fs& fs = util::GlobalFs();
  auto content = ReadRuleFile(*target);
  if (!content) {
    if (fs.Stat(*target) == util::FileState::Missing) return {};
    return std::unexpected(content.error());
  }
  std::string kept;
  std::size_t start = 0;
  for (auto block = FindRuleBlock(*content, rule); block; block = FindRuleBlock(*content, rule, start)) {
    kept.append(*content, start, block->Start - start);
    start = block->Start + block->Length;
  }
  kept.append(*content, start);
  return Rewrite(*target, kept);
}

}  // namespace adapters::redirect

#include "cli/command.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "util/text.hpp"

namespace cli {
namespace {

constexpr std::size_t kMinNamePadding = 11;

std::string FlagDisplayName(const Flag& flag) {
  return flag.Shorthand != '\0' ? fmt::format("-{}, --{}", flag.Shorthand, flag.Name) : "--" + flag.Name;
}

util::Result<bool> ParseBool(const std::string& value) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == yes) return true;
  }
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == no) return false;
  }
  return util::Fail("expected true or false");
}

std::size_t EditDistanceIgnoreCase(const std::string& a_in, const std::string& b_in) {
  const std::string a = util::ToLower(a_in);
  const std::string b = util::ToLower(b_in);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The usage lines of a flag set: names, a value kind, aligned help texts, defaults.
std::string FlagUsages(std::vector<const Flag*> flags) {
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t width = 0;
  for (const Flag* flag : flags) {
    std::string head =
        flag->Shorthand != '\0' ? fmt::format("  -{}, --{}", flag->Shorthand, flag->Name) : "      --" + flag->Name;
    if (flag->Text != nullptr) head += " string";
    std::string usage = flag->Usage;
    if (flag->Text != nullptr && !flag->DefaultText.empty())
      usage += " (default " + util::Quote(flag->DefaultText) + ")";
    if (flag->Switch != nullptr && flag->DefaultText == "true") usage += " (default true)";
    width = std::max(width, head.size());
    lines.emplace_back(std::move(head), std::move(usage));
  }
  std::string out;
  for (const auto& [head, usage] : lines) {
    out += head + std::string(width - head.size() + 3, ' ') + usage + "\n";
  }
  return out;
}

}  // namespace

Command::Command(std::string name, std::string short_text, std::string long_text, Body body)
    : name_(std::move(name)), short_(std::move(short_text)), long_(std::move(long_text)), body_(std::move(body)) {
  SwitchFlag(&help_, "help", 'h', false, "help for " + name_);
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

void Command::TextFlag(std::string* target, std::string name, char shorthand, std::string default_value,
                       std::string usage, bool required) {
  *target = default_value;
  local_flags_.push_back(Flag{.Name = std::move(name),
                              .Shorthand = shorthand,
                              .Usage = std::move(usage),
                              .Required = required,
                              .Text = target,
                              .DefaultText = std::move(default_value)});
}

void Command::SwitchFlag(bool* target, std::string name, char shorthand, bool default_value, std::string usage) {
  *target = default_value;
  local_flags_.push_back(Flag{.Name = std::move(name),
                              .Shorthand = shorthand,
                              .Usage = std::move(usage),
                              .Switch = target,
                              .DefaultText = default_value ? "true" : "false"});
}

void Command::PersistentTextFlag(std::string* target, std::string name, std::string default_value, std::string usage) {
  *target = default_value;
  persistent_flags_.push_back(Flag{
      .Name = std::move(name), .Usage = std::move(usage), .Text = target, .DefaultText = std::move(default_value)});
}

void Command::SetVersion(std::string version) {
  version_ = std::move(version);
  SwitchFlag(&version_requested_, "version", 'v', false, "version for " + name_);
}

void Command::AddHelpCommand() {
  auto help = std::make_unique<Command>("help", "Help about any command",
                                        "Help provides help for any command in the application.\nSimply type " +
                                            CommandPath() + " help [path to command] for full details.");
  help->is_help_command_ = true;
  AddCommand(std::move(help));
}

std::string Command::CommandPath() const { return parent_ != nullptr ? parent_->CommandPath() + " " + name_ : name_; }

Command* Command::FindChild(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
  }
  return nullptr;
}

std::vector<Flag*> Command::AllFlags() {
  std::vector<Flag*> flags;
  for (Flag& flag : local_flags_) flags.push_back(&flag);
  for (Command* cmd = this; cmd != nullptr; cmd = cmd->parent_) {
    for (Flag& flag : cmd->persistent_flags_) flags.push_back(&flag);
  }
  return flags;
}

std::vector<const Flag*> Command::LocalFlags() const {
  std::vector<const Flag*> flags;
  for (const Flag& flag : local_flags_) flags.push_back(&flag);
  for (const Flag& flag : persistent_flags_) flags.push_back(&flag);
  return flags;
}

std::vector<const Flag*> Command::InheritedFlags() const {
  std::vector<const Flag*> flags;
  for (const Command* cmd = parent_; cmd != nullptr; cmd = cmd->parent_) {
    for (const Flag& flag : cmd->persistent_flags_) flags.push_back(&flag);
  }
  return flags;
}

Flag* Command::LookupLong(const std::string& name) {
  for (Flag* flag : AllFlags()) {
    if (flag->Name == name) return flag;
  }
  return nullptr;
}

Flag* Command::LookupShort(char shorthand) {
  for (Flag* flag : AllFlags()) {
    if (flag->Shorthand == shorthand) return flag;
  }
  return nullptr;
}

util::Status Command::SetFlagValue(Flag& flag, const std::string& value) {
  if (flag.Text != nullptr) {
    *flag.Text = value;
  } else {
    auto parsed = ParseBool(value);
    if (!parsed) {
      return util::Fail(fmt::format("invalid argument {} for {} flag: {}", util::Quote(value),
                                    util::Quote(FlagDisplayName(flag)), parsed.error().text()));
    }
    *flag.Switch = *parsed;
  }
  flag.Changed = true;
  return {};
}

// Words that are not flags are accepted and ignored.
util::Status Command::ParseFlags(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size();) {
    const std::string& arg = args[i++];
    if (arg.size() < 2 || arg[0] != '-') continue;
    if (arg == "--") break;
    if (arg[1] == '-') {
      std::string name = arg.substr(2);
      if (name.empty() || name[0] == '-' || name[0] == '=') return util::Fail("bad flag syntax: " + arg);
      const std::size_t eq = name.find('=');
      const bool has_value = eq != std::string::npos;
      std::string value = has_value ? name.substr(eq + 1) : "";
      if (has_value) name.resize(eq);
      Flag* flag = LookupLong(name);
      if (flag == nullptr) return util::Fail("unknown flag: --" + name);
      if (!has_value) {
        if (flag->Switch != nullptr) {
          value = "true";
        } else if (i < args.size()) {
          value = args[i++];
        } else {
          return util::Fail("flag needs an argument: " + arg);
        }
      }
      if (auto set = SetFlagValue(*flag, value); !set) return set;
      continue;
    }
    for (std::string shorthands = arg.substr(1); !shorthands.empty();) {
      const char c = shorthands[0];
      Flag* flag = LookupShort(c);
      if (flag == nullptr) {
        return util::Fail(fmt::format("unknown shorthand flag: '{}' in -{}", c, shorthands));
      }
      std::string value;
      if (shorthands.size() > 2 && shorthands[1] == '=') {
        value = shorthands.substr(2);
        shorthands.clear();
      } else if (flag->Switch != nullptr) {
        value = "true";
        shorthands.erase(0, 1);
      } else if (shorthands.size() > 1) {
        value = shorthands.substr(1);
        shorthands.clear();
      } else if (i < args.size()) {
        value = args[i++];
        shorthands.clear();
      } else {
        return util::Fail(fmt::format("flag needs an argument: '{}' in -{}", c, shorthands));
      }
      if (auto set = SetFlagValue(*flag, value); !set) return set;
    }
  }
  return {};
}

util::Status Command::CheckRequiredFlags() const {
  std::vector<std::string> missing;
  for (const Flag& flag : local_flags_) {
    if (flag.Required && !flag.Changed) missing.push_back(flag.Name);
  }
  if (missing.empty()) return {};
  std::sort(missing.begin(), missing.end());
  std::string joined;
  for (const std::string& name : missing) joined += (joined.empty() ? "" : "\", \"") + name;
  return util::Fail("required flag(s) \"" + joined + "\" not set");
}

util::Status Command::UnknownCommand(const std::string& word) const {
  std::string text = fmt::format("unknown command {} for {}", util::Quote(word), util::Quote(CommandPath()));
  std::vector<std::string> suggestions;
  for (const auto& child : children_) {
    if (child->name_ == "help") continue;
    const bool prefix = util::ToLower(child->name_).starts_with(util::ToLower(word));
    if (prefix || EditDistanceIgnoreCase(word, child->name_) <= 2) suggestions.push_back(child->name_);
  }
  if (!suggestions.empty()) {
    text += "\n\nDid you mean this?\n";
    for (const std::string& name : suggestions) text += "\t" + name + "\n";
  }
  return util::Fail(std::move(text));
}

std::string Command::UsageText() const {
  std::string out = "Usage:";
  if (body_) out += "\n  " + CommandPath() + " [flags]";
  std::vector<const Command*> sorted;
  for (const auto& child : children_) sorted.push_back(child.get());
  std::sort(sorted.begin(), sorted.end(), [](const Command* a, const Command* b) { return a->name_ < b->name_; });
  if (!sorted.empty()) {
    out += "\n  " + CommandPath() + " [command]";
    std::size_t padding = kMinNamePadding;
    for (const Command* child : sorted) padding = std::max(padding, child->name_.size());
    out += "\n\nAvailable Commands:";
    for (const Command* child : sorted) {
      out += "\n  " + child->name_ + std::string(padding - child->name_.size(), ' ') + " " + child->short_;
    }
  }
  out += "\n\nFlags:\n" + FlagUsages(LocalFlags());
  out.pop_back();
  if (const auto inherited = InheritedFlags(); !inherited.empty()) {
    out += "\n\nGlobal Flags:\n" + FlagUsages(inherited);
    out.pop_back();
  }
  if (!sorted.empty()) {
    out += "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string Command::HelpText() const {
  const std::string& about = long_.empty() ? short_ : long_;
  return (about.empty() ? "" : util::TrimSpace(about) + "\n\n") + UsageText();
}

util::Status Command::RunHelpCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Command* topic = this;
  for (const std::string& word : words) {
    Command* child = topic->FindChild(word);
    if (child == nullptr) {
      std::string listed;
      for (const std::string& w : words) listed += (listed.empty() ? "`" : " `") + w + "`";
      err << "Unknown help topic [" << listed << "]\n" << UsageText();
      return {};
    }
    topic = child;
  }
  out << topic->HelpText();
  return {};
}

util::Status Command::Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Find the subcommand: the first word that is neither a flag nor a flag's value.
  Command* target = this;
  std::vector<std::string> rest = args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-') {
      const bool takes_next = arg.find('=') == std::string::npos && [&] {
        Flag* flag = arg[1] == '-' ? LookupLong(arg.substr(2)) : (arg.size() == 2 ? LookupShort(arg[1]) : nullptr);
        return flag != nullptr && flag->Text != nullptr;
      }();
      if (takes_next) ++i;
      continue;
    }
    Command* child = FindChild(arg);
    if (child == nullptr) {
      return UnknownCommand(arg);
    }
    target = child;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }

  util::Status result = target->ParseFlags(rest);
  if (result) {
    if (target->help_) {
      out << target->HelpText();
      return {};
    }
    if (target->version_requested_) {
      out << target->name_ << " version " << target->version_ << "\n";
      return {};
    }
    if (target->is_help_command_) {
      std::vector<std::string> words;
      for (const std::string& word : rest) {
        if (word.empty() || word[0] != '-') words.push_back(word);
      }
      return RunHelpCommand(words, out, err);
    }
    if (!target->body_) {
      out << target->HelpText();
      return {};
    }
    result = target->CheckRequiredFlags();
    if (result) result = target->body_();
  }
  if (!result && !silence_usage_) err << target->UsageText() << "\n";
  return result;
}

}  // namespace cli

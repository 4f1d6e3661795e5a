#pragma once

// A small command tree with flags in the usual long/short form: nested commands, persistent
// and local flags, required flags, help and version output. Written here rather than taken
// from a library because the agent's callers rely on exact error texts and behaviours
// (required flags checked by presence, extra words ignored, usage only on a terminal).

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "util/err.hpp"

namespace cli {

struct Flag {
  std::string Name{};
  char Shorthand = '\0';
  std::string Usage{};
  bool Required = false;
  // Exactly one of the two targets is set; declaring the flag stores its default there.
  std::string* Text = nullptr;
  bool* Switch = nullptr;
  std::string DefaultText{};
  bool Changed = false;
};

class Command {
 public:
  using Body = std::function<util::Status()>;

  Command(std::string name, std::string short_text, std::string long_text, Body body = nullptr);

  Command& AddCommand(std::unique_ptr<Command> child);
  void TextFlag(std::string* target, std::string name, char shorthand, std::string default_value, std::string usage,
                bool required = false);
  void SwitchFlag(bool* target, std::string name, char shorthand, bool default_value, std::string usage);
  void PersistentTextFlag(std::string* target, std::string name, std::string default_value, std::string usage);
  // Adds the version flag; it prints "<name> version <version>".
  void SetVersion(std::string version);
  // The "help [command]" command; add it after the other subcommands.
  void AddHelpCommand();
  void SetSilenceUsage(bool silence) { silence_usage_ = silence; }

  const std::string& Name() const { return name_; }
  std::string CommandPath() const;
  std::string HelpText() const;
  std::string UsageText() const;

  // Parses `args` (without the program name), runs the chosen command and returns its
  // result or the parser's own error. Help, usage and version go to `out` and `err`.
  util::Status Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

 private:
  Command* FindChild(const std::string& name) const;
  std::vector<Flag*> AllFlags();
  std::vector<const Flag*> LocalFlags() const;
  std::vector<const Flag*> InheritedFlags() const;
  Flag* LookupLong(const std::string& name);
  Flag* LookupShort(char shorthand);
  util::Status ParseFlags(const std::vector<std::string>& args);
  util::Status SetFlagValue(Flag& flag, const std::string& value);
  util::Status CheckRequiredFlags() const;
  util::Status RunHelpCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
  util::Status UnknownCommand(const std::string& word) const;

  std::string name_;
  std::string short_;
  std::string long_;
  Body body_;
  std::string version_;
  bool silence_usage_ = false;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<Flag> local_flags_;
  std::vector<Flag> persistent_flags_;
  bool help_ = false;
  bool version_requested_ = false;
  bool is_help_command_ = false;
};

}  // namespace cli

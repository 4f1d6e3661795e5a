#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/err.hpp"
#include "util/json.hpp"

namespace config {

enum class FileFormat { Json, Yaml };

// The process-wide layered key-value store. Keys are dotted paths and case-insensitive;
// a value set by the program wins over one read from the file, which wins over a default.
// JSON null counts as no value.
class ConfigStore {
 public:
  void SetConfigFile(std::string path, FileFormat format);
  const std::string& ConfigFile() const { return path_; }

  // Replaces the values read from any earlier file.
  util::Status ReadInConfig();
  // Merges the file into the values read earlier: members replace, objects merge.
  util::Status MergeInConfig();

  void SetDefault(std::string_view key, util::json::Json value);
  void Set(std::string_view key, util::json::Json value);

  // The value as text (numbers and booleans in their JSON form); absent when not set.
  std::optional<std::string> GetString(std::string_view key) const;

  // Every layer merged into one nested object with lower-case member names.
  util::json::Json AllSettings() const;
  // AllSettings as written to disk: sorted members, two-space indentation, no final newline.
  std::string Serialize() const;

 private:
  util::Result<util::json::Json> ReadFile() const;
  const util::json::Json* Find(std::string_view key) const;

  std::string path_;
  FileFormat format_ = FileFormat::Json;
  util::json::Json defaults_ = util::json::Json::object();
  util::json::Json file_ = util::json::Json::object();
  util::json::Json overrides_ = util::json::Json::object();
};

// The process-wide store, created by Bootstrap.
ConfigStore& GlobalStore();
void InitGlobalStore();

}  // namespace config

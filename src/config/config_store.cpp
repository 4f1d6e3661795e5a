#include "config/config_store.hpp"

#include <yaml-cpp/yaml.h>

#include <memory>

#include "util/fs.hpp"
#include "util/text.hpp"

namespace config {
namespace {

using util::json::Json;

std::unique_ptr<ConfigStore> g_store;

// Lower-cases every member name, recursively; of two names that differ only in case the
// later in sorted order wins.
Json Insensitivise(const Json& value) {
  if (!value.is_object()) return value;
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) out[util::ToLower(it.key())] = Insensitivise(it.value());
  return out;
}

void DeepMerge(Json& into, const Json& from) {
  for (auto it = from.begin(); it != from.end(); ++it) {
    Json& slot = into[it.key()];
    if (slot.is_object() && it.value().is_object()) {
      DeepMerge(slot, it.value());
    } else {
      slot = it.value();
    }
  }
}

void DropNulls(Json& value) {
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end();) {
    if (it.value().is_null()) {
      it = value.erase(it);
    } else {
      DropNulls(it.value());
      ++it;
    }
  }
}

void SetPath(Json& root, std::string_view key, Json value) {
  Json* node = &root;
  const auto parts = util::Split(util::ToLower(key), '.');
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Json& next = (*node)[parts[i]];
    if (!next.is_object()) next = Json::object();
    node = &next;
  }
  (*node)[parts.back()] = std::move(value);
}

const Json* FindPath(const Json& root, std::string_view key) {
  const Json* node = &root;
  for (const std::string& part : util::Split(util::ToLower(key), '.')) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node->is_null() ? nullptr : node;
}

Json YamlToJson(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      Json out = Json::object();
      for (const auto& entry : node) out[entry.first.as<std::string>()] = YamlToJson(entry.second);
      return out;
    }
    case YAML::NodeType::Sequence: {
      Json out = Json::array();
      for (const auto& item : node) out.push_back(YamlToJson(item));
      return out;
    }
    case YAML::NodeType::Scalar: return node.as<std::string>();
    default: return nullptr;
  }
}

}  // namespace

void ConfigStore::SetConfigFile(std::string path, FileFormat format) {
  path_ = std::move(path);
  format_ = format;
}

util::Result<Json> ConfigStore::ReadFile() const {
  auto text = util::GlobalFs().ReadFile(path_);
  if (!text) return std::unexpected(text.error());
  if (format_ == FileFormat::Yaml) {
    try {
      Json parsed = YamlToJson(YAML::Load(*text));
      if (parsed.is_null()) return Json::object();
      if (!parsed.is_object()) return util::Fail("yaml: the file does not hold a mapping");
      return Insensitivise(parsed);
    } catch (const YAML::Exception& e) {
      return util::Fail(std::string("yaml: ") + e.what());
    }
  }
  auto parsed = util::json::Parse(*text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return util::Fail("json: the file does not hold an object");
  return Insensitivise(*parsed);
}

util::Status ConfigStore::ReadInConfig() {
  auto content = ReadFile();
  if (!content) return std::unexpected(content.error());
  file_ = std::move(*content);
  return {};
}

util::Status ConfigStore::MergeInConfig() {
  auto content = ReadFile();
  if (!content) return std::unexpected(content.error());
  DeepMerge(file_, *content);
  return {};
}

void ConfigStore::SetDefault(std::string_view key, Json value) { SetPath(defaults_, key, std::move(value)); }

void ConfigStore::Set(std::string_view key, Json value) { SetPath(overrides_, key, std::move(value)); }

const Json* ConfigStore::Find(std::string_view key) const {
  for (const Json* layer : {&overrides_, &file_, &defaults_}) {
    if (const Json* value = FindPath(*layer, key)) return value;
  }
  return nullptr;
}

std::optional<std::string> ConfigStore::GetString(std::string_view key) const {
  const Json* value = Find(key);
  if (value == nullptr) return std::nullopt;
  return value->is_string() ? value->get<std::string>() : value->dump();
}

Json ConfigStore::AllSettings() const {
  Json all = defaults_;
  DeepMerge(all, file_);
  DeepMerge(all, overrides_);
  DropNulls(all);
  return all;
}

std::string ConfigStore::Serialize() const { return util::json::DumpHtmlSafe(AllSettings(), 2); }

ConfigStore& GlobalStore() { return *g_store; }

void InitGlobalStore() { g_store = std::make_unique<ConfigStore>(); }

}  // namespace config

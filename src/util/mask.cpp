#include "util/mask.hpp"

#include <nlohmann/json.hpp>

#include "util/base64.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace util {
namespace {

using json::OrderedJson;

constexpr std::string_view kPemBegin = "-----BEGIN ";
constexpr std::string_view kPemEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
constexpr std::string_view kPrivateKeyHeader = "PRIVATE KEY-----";

bool IsCredentialName(std::string_view name) {
  std::string folded;
  for (char c : ToLower(name)) {
    if (c != '_' && c != '-') folded += c;
  }
  for (std::string_view word : {"token", "password", "passwd", "secret", "credential", "authorization", "cookie"}) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return folded.ends_with("key");
}

bool HoldsPrivateKey(std::string_view text) {
  if (text.find(kPrivateKeyHeader) != std::string_view::npos) return true;
  auto decoded = Base64Decode(text);
  return decoded && decoded->find(kPrivateKeyHeader) != std::string::npos;
}

// Masks in place; true when anything was masked.
bool MaskJson(OrderedJson& value) {
  bool masked = false;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsCredentialName(it.key()) && !it->is_null() && !it->is_structured()) {
        *it = kMasked;
        masked = true;
      } else {
        masked = MaskJson(*it) || masked;
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) masked = MaskJson(item) || masked;
  } else if (value.is_string() && HoldsPrivateKey(value.get_ref<const std::string&>())) {
    value = kMasked;
    masked = true;
  }
  return masked;
}

}  // namespace

std::string MaskPrivateKeyBlocks(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t begin = text.find(kPemBegin, pos);
    if (begin == std::string_view::npos) break;
    const std::size_t label_at = begin + kPemBegin.size();
    const std::size_t label_end = text.find(kDashes, label_at);
    const std::string_view label =
        text.substr(label_at, label_end == std::string_view::npos ? label_end : label_end - label_at);
    if (label.find(kPrivateKey) == std::string_view::npos) {
      out.append(text.substr(pos, label_at - pos));
      pos = label_at;
      continue;
    }
    // A marker that does not close on its own line is no marker: mask from its label on.
    const bool closed = label_end != std::string_view::npos && label.find('\n') == std::string_view::npos;
    const std::size_t body_at = closed ? label_end + kDashes.size() : label_at;
    out.append(text.substr(pos, body_at - pos));
    out.append(kMasked);
    pos = text.find(kPemEnd, body_at);
    if (pos == std::string_view::npos) return out;
  }
  out.append(text.substr(pos));
  return out;
}

std::string MaskSecrets(std::string_view body) {
  auto parsed = json::ParseOrdered(body);
  if (!parsed) {
    // Too deep to read safely, so there is no telling which of its values are secrets.
    if (json::NestingDepth(body) > json::kMaxDepth) return std::string(kMasked);
    return MaskPrivateKeyBlocks(body);
  }
  if (!MaskJson(*parsed)) return std::string(body);
  return json::DumpHtmlSafe(*parsed);
}

std::vector<std::string> MaskCredentialArguments(std::vector<std::string> args) {
  for (std::string& arg : args) {
    const std::size_t sign = arg.find('=');
    if (sign != std::string::npos && IsCredentialName(std::string_view(arg).substr(0, sign))) {
      arg = arg.substr(0, sign + 1) + std::string(kMasked);
    }
  }
  return args;
}

}  // namespace util

#include "adapters/connector/mask.hpp"

#include <nlohmann/json.hpp>

#include "util/base64.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace adapters::connector {
namespace {

using util::json::OrderedJson;

constexpr std::string_view kPemBegin = "-----BEGIN ";
constexpr std::string_view kPemEnd = "-----END ";
constexpr std::string_view kPrivateKeyLabel = "PRIVATE KEY-----";

bool IsCredentialName(std::string_view name) {
  std::string folded;
  for (char c : util::ToLower(name)) {
    if (c != '_' && c != '-') folded += c;
  }
  for (std::string_view word : {"token", "password", "passwd", "secret", "credential", "authorization", "cookie"}) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return folded.ends_with("key");
}

bool HoldsPrivateKey(std::string_view text) {
  if (text.find(kPrivateKeyLabel) != std::string_view::npos) return true;
  auto decoded = util::Base64Decode(text);
  return decoded && decoded->find(kPrivateKeyLabel) != std::string::npos;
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

// Replaces every PEM block whose label names a private key; an unterminated one runs to the end.
std::string MaskPemKeys(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t begin = text.find(kPemBegin, pos);
    if (begin == std::string_view::npos) break;
    const std::size_t label_end = text.find("-----", begin + kPemBegin.size());
    if (label_end == std::string_view::npos) break;
    const std::size_t header_end = label_end + 5;
    const std::string_view header = text.substr(begin, header_end - begin);
    if (!header.ends_with(kPrivateKeyLabel)) {
      out.append(text.substr(pos, header_end - pos));
      pos = header_end;
      continue;
    }
    out.append(text.substr(pos, begin - pos));
    out += kMasked;
    const std::size_t end = text.find(kPemEnd, header_end);
    const std::size_t footer_end = end == std::string_view::npos ? end : text.find("-----", end + kPemEnd.size());
    if (footer_end == std::string_view::npos) return out;
    pos = footer_end + 5;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string MaskSecrets(std::string_view body) {
  auto parsed = util::json::ParseOrdered(body);
  if (!parsed) {
    // Too deep to read safely, so there is no telling which of its values are secrets.
    if (util::json::NestingDepth(body) > util::json::kMaxDepth) return kMasked;
    return MaskPemKeys(body);
  }
  if (!MaskJson(*parsed)) return std::string(body);
  return util::json::DumpHtmlSafe(*parsed);
}

}  // namespace adapters::connector

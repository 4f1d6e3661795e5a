#include "util/mask.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "util/base64.hpp"
#include "util/json.hpp"
#include "util/json_cursor.hpp"
#include "util/text.hpp"

namespace util {
namespace {

constexpr std::string_view kPemBegin = "-----BEGIN ";
constexpr std::string_view kPemEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
constexpr std::string_view kPrivateKeyHeader = "PRIVATE KEY-----";

bool IsCredentialName(std::string_view name) {
  // Lower case, without '_' and '-'; written by index, as every member name of a reply passes here.
  std::string folded(name.size(), '\0');
  std::size_t length = 0;
  for (const char c : name) {
    if (c != '_' && c != '-') folded[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  folded.resize(length);
  static constexpr std::string_view kWords[] = {"token",      "password",      "passwd", "secret",
                                                "credential", "authorization", "cookie"};
  for (const std::string_view word : kWords) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return folded.ends_with("key");
}

// Whether the text could be Base64 (with line breaks) of a text that holds a key marker. Most
// texts are not made of Base64's characters at all; of those that are, the many hex texts of a
// reply (moduli, serials, fingerprints) cannot hold one either: five dashes, encoded at any of
// the three byte alignments, always take an 'L', an 'S' or a 't'. Neither is worth decoding.
bool MayBeBase64OfDashes(std::string_view text) {
  bool dashes = false;
  for (const char c : text) {
    const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=' || c == '\r' || c == '\n';
    if (!base64) return false;
    dashes = dashes || c == 'L' || c == 'S' || c == 't';
  }
  return dashes;
}

bool HoldsPrivateKey(std::string_view text) {
  if (text.find(kPrivateKeyHeader) != std::string_view::npos) return true;
  if (!MayBeBase64OfDashes(text)) return false;
  auto decoded = Base64Decode(text);
  return decoded && decoded->find(kPrivateKeyHeader) != std::string::npos;
}

// Judges the text of a JSON string token as its reader sees it; the raw text where it cannot
// be read.
template <class Judge>
bool JudgeString(std::string_view token, Judge judge) {
  const std::string_view inner = token.substr(1, token.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return judge(inner);
  auto parsed = json::Parse(token);
  return parsed && parsed->is_string() ? judge(parsed->get_ref<const std::string&>()) : judge(inner);
}

// One pass over a JSON text that copies it, replacing each value to be masked by kMasked as a
// JSON string, without building the document: replies can be as long as the account. Fails
// on anything that is not exactly one JSON value, or is nested deeper than json::kMaxDepth;
// the copy then ends where the text was last known to be sound.
// With a `shown` size, it stops after the first value that takes the copy past that size: a log
// line shows only so much of a reply, and what follows cannot change what comes before.
class JsonMasker : private json::Cursor {
 public:
  JsonMasker(std::string_view text, std::size_t shown) : Cursor(text), shown_(shown) {}

  // False when the text, as far as it was read, is no JSON the masker can read.
  bool Run() {
    SkipSpace();
    began_as_container_ = pos_ < text_.size() && (text_[pos_] == '{' || text_[pos_] == '[');
    if (!Value(0, false)) return false;
    if (Stopped()) return true;
    SkipSpace();
    return pos_ == text_.size();
  }
  bool Masked() const { return masked_; }
  // The copy, up to where the masker stopped.
  std::string Take() {
    out_.append(text_.substr(copied_, (stopped_ ? pos_ : text_.size()) - copied_));
    return std::move(out_);
  }
  // After a failed run, whether the text began as an object or an array, and the copy up to
  // the end of its last value read whole, the rest masked: a value that breaks off may be a
  // secret cut short.
  bool BeganAsContainer() const { return began_as_container_; }
  std::string TakeSoundPart() {
    out_.append(text_.substr(copied_, sound_ - copied_));
    out_.append(kMasked);
    return std::move(out_);
  }

 private:
  bool Value(int depth, bool credential) {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    const std::size_t begin = pos_;
    switch (text_[pos_]) {
      case '{':
      case '[': return Container(depth, credential);
      case '"': {
        if (!String()) return false;
        if (credential || JudgeString(text_.substr(begin, pos_ - begin), HoldsPrivateKey)) Mask(begin);
        Sound();
        return true;
      }
      case 'n': return Word("null") && Sound();
      case 't':
      case 'f':
        if (!Word(text_[pos_] == 't' ? "true" : "false")) return false;
        break;
      default:
        if (bool integral = false; !Number(integral)) return false;
    }
    if (credential) Mask(begin);
    Sound();
    return true;
  }

  bool Object(int depth) {
    ++pos_;
    Sound();
    if (SkipSpace(); Next('}')) return Sound();
    do {
      SkipSpace();
      const std::size_t key_at = pos_;
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String()) return false;
      const bool credential = JudgeString(text_.substr(key_at, pos_ - key_at), IsCredentialName);
      if (SkipSpace(); !Next(':')) return false;
      Sound();
      if (!Value(depth, credential)) return false;
      if (Stopped()) return true;
      SkipSpace();
    } while (Next(','));
    return Next('}') && Sound();
  }

  bool Array(int depth) {
    ++pos_;
    Sound();
    if (SkipSpace(); Next(']')) return Sound();
    do {
      if (!Value(depth, false)) return false;
      if (Stopped()) return true;
      SkipSpace();
    } while (Next(','));
    return Next(']') && Sound();
  }

  bool String() {
    for (pos_ = PlainAsciiEnd(text_, pos_ + 1); pos_ < text_.size(); pos_ = PlainAsciiEnd(text_, pos_ + 1)) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (++pos_ >= text_.size()) return false;
      if (text_[pos_] == 'u') {
        if (pos_ + 4 >= text_.size()) return false;
        for (int i = 1; i <= 4; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(text_[pos_ + i]))) return false;
        }
        pos_ += 4;
      } else if (std::string_view("\"\\/bfnrt").find(text_[pos_]) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  // Whether the copy up to here is longer than what is shown; once true, it stays true, so that
  // every enclosing value stops too.
  // A credential's value that is an object or array is masked whole: what it holds is as
  // secret as the value itself, also where the text breaks off inside it.
  bool Container(int depth, bool credential) {
    if (depth >= json::kMaxDepth) return false;
    const std::size_t begin = pos_;
    if (credential) ++inside_credential_;
    const bool read = text_[pos_] == '{' ? Object(depth + 1) : Array(depth + 1);
    if (credential) --inside_credential_;
    if (!read) return false;
    if (credential) Mask(begin);
    return Sound();
  }

  bool Stopped() {
    stopped_ = stopped_ || out_.size() + (pos_ - copied_) > shown_;
    return stopped_;
  }

  // Marks the text up to here as sound: what was read of it is whole.
  bool Sound() {
    if (inside_credential_ == 0) sound_ = pos_;
    return true;
  }

  // Replaces the value from `begin` to the current position.
  void Mask(std::size_t begin) {
    // The credential around it is masked whole.
    if (inside_credential_ > 0) return;
    if (!masked_) out_.reserve(std::min(text_.size(), shown_));
    masked_ = true;
    out_.append(text_.substr(copied_, begin - copied_));
    out_ += '"';
    out_.append(kMasked);
    out_ += '"';
    copied_ = pos_;
  }

  const std::size_t shown_;
  std::size_t copied_ = 0;  // where the text not yet copied to out_ starts
  std::size_t sound_ = 0;   // where the text read whole ends
  bool masked_ = false;
  bool stopped_ = false;
  bool began_as_container_ = false;
  int inside_credential_ = 0;  // credentials whose object or array is being read
  std::string out_;
};

// The body with its secrets masked, or at least its first `shown` bytes; none where it has
// nothing to mask there, so that a long reply is not copied only to be shown in part.
std::optional<std::string> MaskedCopy(std::string_view body, std::size_t shown) {
  JsonMasker masker(body, shown);
  if (masker.Run()) return masker.Masked() ? std::optional(masker.Take()) : std::nullopt;
  // Too deep to read safely, so there is no telling which of its values are secrets.
  if (json::NestingDepth(body) > json::kMaxDepth) return std::string(kMasked);
  if (masker.BeganAsContainer()) return masker.TakeSoundPart();
  return MaskPrivateKeyBlocks(body);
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
  auto masked = MaskedCopy(body, std::string_view::npos);
  return masked ? std::move(*masked) : std::string(body);
}

std::string MaskAndClip(std::string_view body) {
  auto masked = MaskedCopy(body, kBodyShownLimit);
  return Clip(masked ? *masked : body, kBodyShownLimit, body.size());
}

std::string MaskUrlQueries(std::string_view text) {
  const auto ends_url = [](unsigned char c) {
    return c <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || c == 0x7f;
  };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
    const std::string_view before = text.substr(0, at);
    if (!before.ends_with("http") && !before.ends_with("https")) continue;
    std::size_t end = at + 3;
    while (end < text.size() && !ends_url(static_cast<unsigned char>(text[end]))) ++end;
    const std::size_t query = text.substr(at, end - at).find_first_of("?#");
    if (query == std::string_view::npos) continue;
    out.append(text.substr(copied, at + query - copied)).append("?").append(kMasked);
    copied = end;
    at = end - 3;
  }
  return out.append(text.substr(copied));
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

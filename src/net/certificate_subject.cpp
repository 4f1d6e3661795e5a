#include "net/certificate_subject.hpp"

#include <openssl/asn1.h>
#include <openssl/err.h>

namespace net {
namespace {

struct Element {
  int TagClass = 0;
  int Tag = 0;
  bool Constructed = false;
  std::span<const unsigned char> Whole{};
  std::span<const unsigned char> Content{};
};

// Moves `rest` past the element it starts with; only definite lengths, as DER has.
std::optional<Element> Take(std::span<const unsigned char>& rest) {
  if (rest.empty()) return std::nullopt;
  const unsigned char* at = rest.data();
  long length = 0;
  int tag = 0;
  int tag_class = 0;
  ERR_set_mark();
  const int got = ASN1_get_object(&at, &length, &tag, &tag_class, static_cast<long>(rest.size()));
  ERR_pop_to_mark();
  // 0x80: a header that does not fit; bit 0: an indefinite length.
  if ((got & 0x81) != 0) return std::nullopt;
  const auto header = static_cast<std::size_t>(at - rest.data());
  const Element element{tag_class, tag, (got & V_ASN1_CONSTRUCTED) != 0, rest.first(header + length),
                        rest.subspan(header, length)};
  rest = rest.subspan(header + length);
  return element;
}

bool Is(const std::optional<Element>& element, int tag_class, int tag, bool constructed) {
  return element && element->TagClass == tag_class && element->Tag == tag && element->Constructed == constructed;
}

bool IsSequence(const std::optional<Element>& element) { return Is(element, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, true); }

// What may follow the key: issuer and subject unique identifiers and extensions, each
// context-tagged and in that order.
bool OnlyTrailingFields(std::span<const unsigned char> rest) {
  for (int last = 0; !rest.empty();) {
    const auto field = Take(rest);
    if (!field || field->TagClass != V_ASN1_CONTEXT_SPECIFIC || field->Tag <= last || field->Tag > 3) return false;
    last = field->Tag;
  }
  return true;
}

}  // namespace

std::optional<std::span<const unsigned char>> CertificateSubject(std::span<const unsigned char> der) {
  // Bytes after the certificate are no part of it, as for the library's own decoder.
  const auto certificate = Take(der);
  if (!IsSequence(certificate)) return std::nullopt;
  auto fields = certificate->Content;
  const auto tbs = Take(fields);
  if (!IsSequence(tbs) || !IsSequence(Take(fields)) || !Is(Take(fields), V_ASN1_UNIVERSAL, V_ASN1_BIT_STRING, false) ||
      !fields.empty()) {
    return std::nullopt;
  }

  auto tbs_fields = tbs->Content;
  auto serial = Take(tbs_fields);
  // An explicit version comes first in all but version 1 certificates.
  if (Is(serial, V_ASN1_CONTEXT_SPECIFIC, 0, true)) serial = Take(tbs_fields);
  if (!Is(serial, V_ASN1_UNIVERSAL, V_ASN1_INTEGER, false)) return std::nullopt;
  // Signature algorithm, issuer, validity, subject, key.
  std::optional<Element> subject;
  for (int field = 0; field < 5; ++field) {
    const auto element = Take(tbs_fields);
    if (!IsSequence(element)) return std::nullopt;
    if (field == 3) subject = element;
  }
  if (!OnlyTrailingFields(tbs_fields)) return std::nullopt;
  return subject->Whole;
}

}  // namespace net

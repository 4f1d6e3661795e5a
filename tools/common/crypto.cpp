#include "common/crypto.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <array>
#include <cctype>
#include <ctime>

namespace sim {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

util::Err OpenSslErr(std::string_view action) {
  std::string text(action);
  if (const unsigned long code = ERR_get_error(); code != 0) {
    std::array<char, 256> buffer{};
    ERR_error_string_n(code, buffer.data(), buffer.size());
    text += ": ";
    text += buffer.data();
  }
  ERR_clear_error();
  return util::Err::Make(std::move(text));
}

std::string HexOf(const unsigned char* bytes, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

BioPtr ReadBio(std::string_view text) { return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

template <class Writer>
std::string WritePem(Writer writer) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  writer(bio.get());
  return BioText(bio.get());
}

std::int64_t AsnTimeToUnix(const ASN1_TIME* time) {
  std::tm tm{};
  if (ASN1_TIME_to_tm(time, &tm) != 1) return 0;
  return static_cast<std::int64_t>(timegm(&tm));
}

std::vector<std::string> DnsNames(const GENERAL_NAMES* names) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type != GEN_DNS) continue;
    const ASN1_IA5STRING* dns = name->d.dNSName;
    out.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                     static_cast<std::size_t>(ASN1_STRING_length(dns)));
  }
  return out;
}

util::Status AddEntry(X509_NAME* name, const char* field, const std::string& value) {
  if (value.empty()) return {};
  if (X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()), -1,
                                 -1, 0) != 1) {
    return std::unexpected(OpenSslErr(std::string("cannot set name field ") + field));
  }
  return {};
}

std::string AltNames(const std::vector<std::string>& dns, const std::vector<std::string>& ips) {
  std::string out;
  for (const auto& name : dns) out += (out.empty() ? "DNS:" : ",DNS:") + name;
  for (const auto& ip : ips) out += (out.empty() ? "IP:" : ",IP:") + ip;
  return out;
}

}  // namespace

util::Result<KeyPtr> GenerateRsaKey(int bits) {
  KeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
  if (!key) return std::unexpected(OpenSslErr("cannot generate RSA key"));
  return key;
}

util::Result<KeyPtr> GenerateEcKey(std::string_view curve) {
  const std::string name(curve);
  KeyPtr key(EVP_EC_gen(name.c_str()));
  if (!key) return std::unexpected(OpenSslErr("cannot generate EC key on curve " + name));
  return key;
}

util::Result<KeyPtr> ReadKeyPem(std::string_view pem) {
  auto bio = ReadBio(pem);
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return std::unexpected(OpenSslErr("cannot read private key"));
  return key;
}

std::string KeyPem(EVP_PKEY* key) {
  return WritePem([key](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
}

util::Result<CertPtr> ReadCertPem(std::string_view pem) {
  auto bio = ReadBio(pem);
  CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) return std::unexpected(OpenSslErr("cannot read certificate"));
  return cert;
}

util::Result<std::vector<CertPtr>> ReadCertBundle(std::string_view pem) {
  auto bio = ReadBio(pem);
  std::vector<CertPtr> certs;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  ERR_clear_error();  // the read that found no further block
  return certs;
}

std::string CertPem(X509* cert) {
  return WritePem([cert](BIO* bio) { PEM_write_bio_X509(bio, cert); });
}

util::Result<ReqPtr> ReadReqPem(std::string_view pem) {
  auto bio = ReadBio(pem);
  ReqPtr req(PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
  if (!req) return std::unexpected(OpenSslErr("cannot read certificate signing request"));
  return req;
}

std::string ReqPem(X509_REQ* req) {
  return WritePem([req](BIO* bio) { PEM_write_bio_X509_REQ(bio, req); });
}

util::Result<std::string> ModulusHex(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) != 1) {
    return std::unexpected(OpenSslErr("key has no RSA modulus"));
  }
  char* hex = BN_bn2hex(n);
  std::string out(hex);
  OPENSSL_free(hex);
  BN_free(n);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int KeyBits(EVP_PKEY* key) { return EVP_PKEY_get_bits(key); }

bool IsEcKey(EVP_PKEY* key) { return EVP_PKEY_get_base_id(key) == EVP_PKEY_EC; }

std::string EcCurveName(EVP_PKEY* key) {
  if (!IsEcKey(key)) return "";
  std::array<char, 64> name{};
  std::size_t size = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name.data(), name.size(), &size) != 1) {
    ERR_clear_error();
    return "";
  }
  return std::string(name.data(), size);
}

util::Result<std::string> EcPointHex(EVP_PKEY* key) {
  if (!IsEcKey(key)) return util::Fail("key is not an EC key");
  std::array<unsigned char, 256> point{};
  std::size_t size = 0;
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &size) != 1 ||
      size < 1) {
    return std::unexpected(OpenSslErr("key has no EC public point"));
  }
  // A key read from a file may carry the point uncompressed (04, X, Y): the parity of Y picks
  // the compressed prefix, and X alone follows.
  std::size_t length = size;
  if (point[0] == 0x04) {
    if (size % 2 != 1) return util::Fail("malformed EC public point");
    point[0] = (point[size - 1] & 1) != 0 ? 0x03 : 0x02;
    length = 1 + (size - 1) / 2;
  } else if (point[0] != 0x02 && point[0] != 0x03) {
    return util::Fail("unknown EC point encoding");
  }
  return HexOf(point.data(), length);
}

std::string KeyAlgorithmName(EVP_PKEY* key) { return IsEcKey(key) ? "id-ecPublicKey" : "rsaEncryption"; }

util::Result<std::string> KeyIdentityHex(EVP_PKEY* key) { return IsEcKey(key) ? EcPointHex(key) : ModulusHex(key); }

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  RAND_bytes(raw.data(), static_cast<int>(raw.size()));
  return HexOf(raw.data(), raw.size());
}

std::string Md5Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr);
  return HexOf(digest.data(), size);
}

std::string RandomToken() {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, 32> raw{};
  RAND_bytes(raw.data(), static_cast<int>(raw.size()));
  std::string out;
  for (unsigned char b : raw) out += kChars[b % kChars.size()];
  return out;
}

std::string RandomUuid() {
  std::string hex = RandomHex(16);
  hex[12] = '4';
  hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string NameText(X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  return BioText(bio.get());
}

std::string NameEntry(X509_NAME* name, int nid) {
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return "";
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  const int size = ASN1_STRING_to_UTF8(&utf8, data);
  if (size < 0) return "";
  std::string out(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(size));
  OPENSSL_free(utf8);
  return out;
}

util::Result<ReqPtr> MakeRequest(EVP_PKEY* key, const std::vector<std::string>& domains, const SubjectFields& fields) {
  ReqPtr req(X509_REQ_new());
  X509_REQ_set_version(req.get(), 0);
  X509_NAME* name = X509_REQ_get_subject_name(req.get());
  const std::string common_name = domains.empty() ? "" : domains.front();
  for (const auto& [field, value] :
       {std::pair{"C", fields.Country}, std::pair{"ST", fields.StateOrProvince}, std::pair{"L", fields.Locality},
        std::pair{"O", fields.Organization}, std::pair{"CN", common_name}}) {
    if (auto st = AddEntry(name, field, value); !st) return std::unexpected(st.error());
  }
  X509_REQ_set_pubkey(req.get(), key);
  if (!domains.empty()) {
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, AltNames(domains, {}).c_str());
    if (san == nullptr) return std::unexpected(OpenSslErr("invalid domain name"));
    STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
    sk_X509_EXTENSION_push(exts, san);
    X509_REQ_add_extensions(req.get(), exts);
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  }
  if (X509_REQ_sign(req.get(), key, EVP_sha256()) <= 0) return std::unexpected(OpenSslErr("cannot sign request"));
  return req;
}

std::vector<std::string> RequestDomains(X509_REQ* req) {
  std::vector<std::string> out;
  if (STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(req)) {
    for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
      X509_EXTENSION* ext = sk_X509_EXTENSION_value(exts, i);
      if (OBJ_obj2nid(X509_EXTENSION_get_object(ext)) != NID_subject_alt_name) continue;
      if (auto* names = static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(ext))) {
        out = DnsNames(names);
        GENERAL_NAMES_free(names);
      }
    }
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  }
  if (out.empty()) {
    if (auto cn = NameEntry(X509_REQ_get_subject_name(req), NID_commonName); !cn.empty()) out.push_back(cn);
  }
  return out;
}

std::vector<std::string> CertDomains(X509* cert) {
  std::vector<std::string> out;
  if (auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
    out = DnsNames(names);
    GENERAL_NAMES_free(names);
  }
  if (out.empty()) {
    if (auto cn = NameEntry(X509_get_subject_name(cert), NID_commonName); !cn.empty()) out.push_back(cn);
  }
  return out;
}

std::int64_t CertNotBefore(X509* cert) { return AsnTimeToUnix(X509_get0_notBefore(cert)); }
std::int64_t CertNotAfter(X509* cert) { return AsnTimeToUnix(X509_get0_notAfter(cert)); }

std::string CertSerialHex(X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  char* hex = BN_bn2hex(bn);
  std::string out(hex);
  OPENSSL_free(hex);
  BN_free(bn);
  return out;
}

util::Result<CertPtr> IssueCert(const CertificateFields& fields, EVP_PKEY* subject_key, X509* issuer,
                                EVP_PKEY* issuer_key) {
  CertPtr cert(X509_new());
  X509_set_version(cert.get(), 2);
  BIGNUM* serial = BN_new();
  BN_rand(serial, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (auto st = AddEntry(name, "O", fields.Organization); !st) return std::unexpected(st.error());
  if (auto st = AddEntry(name, "CN", fields.CommonName); !st) return std::unexpected(st.error());
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>(fields.NotBefore));
  ASN1_TIME_set(X509_getm_notAfter(cert.get()), static_cast<time_t>(fields.NotAfter));
  X509_set_pubkey(cert.get(), subject_key);

  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  std::vector<std::pair<int, std::string>> extensions = {{NID_subject_key_identifier, "hash"},
                                                         {NID_authority_key_identifier, "keyid:always"}};
  if (fields.IsCa) {
    extensions.push_back({NID_basic_constraints, "critical,CA:TRUE"});
    extensions.push_back({NID_key_usage, "critical,keyCertSign,cRLSign"});
  } else {
    extensions.push_back({NID_basic_constraints, "CA:FALSE"});
    // An EC key signs but cannot encipher a key; RSA does both.
    extensions.push_back({NID_key_usage, IsEcKey(subject_key) ? "critical,digitalSignature"
                                                              : "critical,digitalSignature,keyEncipherment"});
    extensions.push_back({NID_ext_key_usage, "serverAuth"});
  }
  if (auto alt = AltNames(fields.DnsNames, fields.IpAddresses); !alt.empty()) {
    extensions.push_back({NID_subject_alt_name, alt});
  }
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) return std::unexpected(OpenSslErr("cannot build extension " + value));
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) <= 0)
    return std::unexpected(OpenSslErr("cannot sign certificate"));
  return cert;
}

}  // namespace sim

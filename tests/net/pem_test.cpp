/*
 * Builds PEM bundles in memory and checks how ParsePem sorts them into leaf, chain and key. Block
 * encodes a body with a chosen line width, line ending and headers; Std gives the form expected in
 * the output, Wide a different wrapping for the input. ExpectSplits runs the tables of bundles
 * that must parse, while refusals and the single malformed block are checked directly. The bodies
 * are plain repeated letters, so the tests cover the splitting and not the content of
 * certificates.
 */
#include "net/pem.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

namespace net {
namespace {

// A PEM block of `body` with the Base64 text wrapped at `width` columns and `eol` after
// every line; `headers` go between the opening line and the body, followed by a blank line.
std::string Block(const std::string& label, const std::string& body, std::size_t width, const std::string& eol = "\n",
                  const std::string& headers = "") {
  // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock appends: 150
  // bytes need 4 * 50 + 1 = 201. The returned length, 200, leaves the NUL out.
  std::vector<unsigned char> encoded(4 * ((body.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(body.data()),
                                     static_cast<int>(body.size()));
  const std::string base64(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
  std::string out = "-----BEGIN " + label + "-----" + eol;
  // `headers` already ends its last line, so the extra `eol` makes the blank line that separates
  // them from the body.
  if (!headers.empty()) out += headers + eol;
  // The last line may be shorter: 200 characters at width 64 give lines of 64, 64, 64 and 8.
  for (std::size_t at = 0; at < base64.size(); at += width) out += base64.substr(at, width) + eol;
  return out + "-----END " + label + "-----" + eol;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Moves past each replacement, so text just put in is not searched again. `from` must not be
  // empty, as an empty string matches at every position and the loop would not end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Bodies long enough to span several lines.
const std::string kLeaf(150, 'L');
// Each body has its own letter, so a block that lands in the wrong part compares unequal. Encoded,
// these three take 120, 96 and 160 characters, more than one line at either width.
const std::string kInter(90, 'I');
const std::string kRoot(70, 'R');
const std::string kKey(120, 'K');

// 64 columns is the width the parser's output is compared with. Input at 76 shows that blocks are
// wrapped anew and not merely copied.
std::string Std(const std::string& label, const std::string& body) { return Block(label, body, 64); }
std::string Wide(const std::string& label, const std::string& body) { return Block(label, body, 76); }

struct SplitCase {
  const char* name;
  std::string bundle;
  std::string cert, chain, key;
};

// Taking the array by reference keeps its length for the loop. A failed ASSERT leaves only this
// function, so the remaining cases of the table are skipped.
template <std::size_t N>
void ExpectSplits(const SplitCase (&cases)[N]) {
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parts = ParsePem(c.bundle);
    ASSERT_TRUE(parts) << parts.error().text();
    EXPECT_EQ(parts->outCert, c.cert);
    EXPECT_EQ(parts->outChain, c.chain);
    EXPECT_EQ(parts->outKey, c.key);
  }
}

TEST(ParsePem, SplitsBundlesIntoStandardParts) {
  const std::string certs = Wide("CERTIFICATE", kLeaf) + Wide("CERTIFICATE", kInter) + Wide("CERTIFICATE", kRoot);
  const std::string with_key = certs + Wide("PRIVATE KEY", kKey);
  const std::string chain = Std("CERTIFICATE", kInter) + Std("CERTIFICATE", kRoot);
  // The first certificate becomes outCert and the later ones outChain, in bundle order. Keys are
  // picked out wherever they stand: in the row with two, one comes before the leaf and does not
  // disturb it.
  const SplitCase cases[] = {
      {"leaf, intermediate, root", certs, Std("CERTIFICATE", kLeaf), chain, ""},
      {"key after the certificates", with_key, Std("CERTIFICATE", kLeaf), chain, Std("PRIVATE KEY", kKey)},
      {"two keys: the second wins", Wide("EC PRIVATE KEY", kRoot) + certs + Wide("RSA PRIVATE KEY", kKey),
       Std("CERTIFICATE", kLeaf), chain, Std("RSA PRIVATE KEY", kKey)},
      {"escaped line feeds", Replace(with_key, "\n", "\\n"), Std("CERTIFICATE", kLeaf), chain,
       Std("PRIVATE KEY", kKey)},
      {"escaped carriage returns and line feeds", Replace(with_key, "\n", "\\r\\n"), Std("CERTIFICATE", kLeaf), chain,
       Std("PRIVATE KEY", kKey)},
      {"real carriage returns", Block("CERTIFICATE", kLeaf, 64, "\r\n") + Block("CERTIFICATE", kRoot, 64, "\r\n"),
       Std("CERTIFICATE", kLeaf), Std("CERTIFICATE", kRoot), ""},
      {"text around the blocks",
       "subject=CN example\n" + Wide("CERTIFICATE", kLeaf) + "issuer=CN ca\n\n" + Wide("CERTIFICATE", kRoot) +
           "trailer",
       Std("CERTIFICATE", kLeaf), Std("CERTIFICATE", kRoot), ""},
      {"only one certificate", Block("CERTIFICATE", kLeaf, 200), Std("CERTIFICATE", kLeaf), "", ""},
      {"a key with headers",
       Std("CERTIFICATE", kLeaf) +
           Block("RSA PRIVATE KEY", kKey, 64, "\n", "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00FF\n"),
       Std("CERTIFICATE", kLeaf), "",
       Block("RSA PRIVATE KEY", kKey, 64, "\n", "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00FF\n")},
  };
  ExpectSplits(cases);
}

TEST(ParsePem, RefusesBundlesWithoutACertificate) {
  // The last bundle has labels that merely contain the word CERTIFICATE; neither may count as one.
  for (const std::string& bundle : {std::string(), std::string("not pem at all"), Std("PRIVATE KEY", kKey),
                                    Std("TRUSTED CERTIFICATE", kLeaf) + Std("CERTIFICATE REQUEST", kRoot)}) {
    SCOPED_TRACE(bundle);
    const auto parts = ParsePem(bundle);
    ASSERT_FALSE(parts);
    EXPECT_EQ(parts.error().text(), "pem parsing failed: no cert found");
  }
}

TEST(ParsePem, SkipsAMalformedBlockAndKeepsReading) {
  const auto parts =
      ParsePem("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n" + Wide("CERTIFICATE", kLeaf));
  ASSERT_TRUE(parts) << parts.error().text();
  // The damaged block takes no place in the order, so the certificate after it is the leaf and not
  // part of the chain.
  EXPECT_EQ(parts->outCert, Std("CERTIFICATE", kLeaf));
  EXPECT_EQ(parts->outChain, "");
}

// A blank line inside a body makes the lines before it read as headers. Only a legacy encrypted
// key has headers, and they begin with Proc-Type; any other block with headers is damaged.
TEST(ParsePem, SkipsBlocksWhoseBodyReadsAsHeaders) {
  // A blank line after the first line of the body.
  const auto split = [](std::string block) { return block.insert(block.find('\n', block.find('\n') + 1) + 1, "\n"); };
  // The inner find stops at the end of the opening line, the outer one at the end of the first
  // body line. The blank line goes in after that, leaving 64 characters of Base64 where headers
  // would stand.
  const std::string split_leaf = split(Std("CERTIFICATE", kLeaf));
  const std::string split_key = split(Std("PRIVATE KEY", kKey));
  // Already wrapped at 64 columns, so the key is expected back byte for byte, header included.
  const std::string encrypted_key = Block("RSA PRIVATE KEY", kKey, 64, "\n", "Proc-Type: 4,ENCRYPTED\n");
  // In the first row the damaged leaf is dropped and kRoot moves up to outCert. The same Proc-Type
  // header that is kept on a key rules a certificate out.
  const SplitCase cases[] = {
      {"leaf split by a blank line", split_leaf + Std("CERTIFICATE", kRoot), Std("CERTIFICATE", kRoot), "", ""},
      {"chain certificate split by a blank line", Std("CERTIFICATE", kLeaf) + split_leaf, Std("CERTIFICATE", kLeaf), "",
       ""},
      {"key split by a blank line", Std("CERTIFICATE", kLeaf) + split_key, Std("CERTIFICATE", kLeaf), "", ""},
      {"certificate with an encryption header",
       Block("CERTIFICATE", kInter, 64, "\n", "Proc-Type: 4,ENCRYPTED\n") + Std("CERTIFICATE", kLeaf),
       Std("CERTIFICATE", kLeaf), "", ""},
      {"key with an encryption header", Std("CERTIFICATE", kLeaf) + encrypted_key, Std("CERTIFICATE", kLeaf), "",
       encrypted_key},
  };
  ExpectSplits(cases);
}

}  // namespace
}  // namespace net

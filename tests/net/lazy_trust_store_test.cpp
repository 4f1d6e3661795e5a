#include "net/lazy_trust_store.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/crypto.hpp"
#include "net/http_session.hpp"
#include "net/session_caches.hpp"
#include "support/https_server.hpp"
#include "support/in_memory_authority.hpp"
#include "support/temp_dir.hpp"
#include "support/throwaway_tls.hpp"

namespace net {
namespace {

using testing_support::Der;
using testing_support::ScopedEnv;
using testing_support::TempDir;

struct Issued {
  sim::KeyPtr key;
  sim::CertPtr cert;
};

// Valid from an hour ago for a day; self-signed without an issuer.
Issued Issue(const std::string& name, const Issued* issuer, bool ca = true) {
  sim::KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("key");
  const std::int64_t now = std::time(nullptr);
  auto cert = sim::IssueCert({.CommonName = name, .IsCa = ca, .NotBefore = now - 3600, .NotAfter = now + 86400},
                             key.get(), issuer != nullptr ? issuer->cert.get() : nullptr,
                             issuer != nullptr ? issuer->key.get() : key.get());
  if (!cert) throw std::runtime_error(cert.error().text());
  return {std::move(key), std::move(*cert)};
}

std::string Pem(const Issued& issued) { return sim::CertPem(issued.cert.get()); }

// Roots a bundle holds besides those a test needs, as a system's bundle does.
std::string OtherRoots(int count, const std::string& prefix = "Other Root ") {
  std::string pem;
  for (int i = 0; i < count; ++i) pem += Pem(Issue(prefix + std::to_string(i), nullptr));
  return pem;
}

std::string Block(const std::string& label, const std::string& bytes) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio(out.get(), label.c_str(), "", reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<long>(bytes.size()));
  char* text = nullptr;
  const long length = BIO_get_mem_data(out.get(), &text);
  return std::string(text, length);
}

// X509_V_OK, or why `leaf` does not verify with `untrusted` offered beside it.
int Verify(X509_STORE* store, X509* leaf, const std::vector<X509*>& untrusted = {}) {
  const auto free_chain = [](STACK_OF(X509) * certs) { sk_X509_free(certs); };
  const std::unique_ptr<STACK_OF(X509), decltype(free_chain)> chain(sk_X509_new_null(), free_chain);
  for (X509* cert : untrusted) sk_X509_push(chain.get(), cert);
  const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (X509_STORE_CTX_init(ctx.get(), store, leaf, chain.get()) != 1) return -1;
  X509_verify_cert(ctx.get());
  return X509_STORE_CTX_get_error(ctx.get());
}

// A NULL element: something after a certificate that is no part of it.
const std::string kTrailer("\x05\x00", 2);

// The certificate with trust settings for one use after it, as a "TRUSTED CERTIFICATE".
std::string TrustedFor(X509* cert, int use) {
  const std::unique_ptr<X509, decltype(&X509_free)> copy(X509_dup(cert), X509_free);
  X509_add1_trust_object(copy.get(), OBJ_nid2obj(use));
  const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509_AUX(out.get(), copy.get());
  char* text = nullptr;
  const long length = BIO_get_mem_data(out.get(), &text);
  return std::string(text, length);
}

int Cached(X509_STORE* store) { return sk_X509_OBJECT_num(X509_STORE_get0_objects(store)); }

// The run's trust store over one bundle, as a TLS context of the run gets it.
class RunStore {
 public:
  explicit RunStore(const std::string& bundle)
      : file_("SSL_CERT_FILE", dir_ / "bundle.pem"), no_dir_("SSL_CERT_DIR", dir_.path()) {
    testing_support::WriteFile(dir_ / "bundle.pem", bundle);
    if (session_.Caches().TrustFor(ctx_.get()) != CURLE_OK) throw std::runtime_error(session_.Caches().TrustFailure());
  }
  X509_STORE* get() const { return SSL_CTX_get_cert_store(ctx_.get()); }

 private:
  TempDir dir_;
  ScopedEnv file_;
  ScopedEnv no_dir_;
  HttpSession session_;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx_{SSL_CTX_new(TLS_client_method()), SSL_CTX_free};
};

TEST(LazyTrustStore, DecodesOnlyTheRootsThatVerificationsAskFor) {
  const Issued root = Issue("Needed Root", nullptr);
  const Issued leaf = Issue("localhost", &root, false);
  const RunStore store(OtherRoots(20) + Pem(root) + OtherRoots(20, "Further Root "));

  EXPECT_EQ(Cached(store.get()), 0);
  EXPECT_EQ(Verify(store.get(), leaf.cert.get()), X509_V_OK);
  EXPECT_EQ(Verify(store.get(), leaf.cert.get()), X509_V_OK);
  EXPECT_EQ(Cached(store.get()), 1);
}

// OpenSSL's own chain policy: only a root anchors a chain. An intermediate or the leaf in the
// bundle does not, or a root the bundle rejects would still be trusted through them.
TEST(LazyTrustStore, OnlyARootAnchorsTheChain) {
  const Issued root = Issue("Chain Root", nullptr);
  const Issued intermediate = Issue("Chain Intermediate", &root);
  const Issued leaf = Issue("localhost", &intermediate, false);
  const Issued stranger = Issue("Chain Root", nullptr);  // the root's name, another key
  const struct {
    const char* name;
    const Issued& anchor;
    int want;
  } cases[] = {
      {"root", root, X509_V_OK},
      {"intermediate", intermediate, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT},
      {"leaf", leaf, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
      {"another root of the same name", stranger, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunStore store(OtherRoots(5) + Pem(c.anchor));
    EXPECT_EQ(Verify(store.get(), leaf.cert.get(), {intermediate.cert.get()}), c.want);
  }
}

// A caller handed a certificate of the right name but the wrong key looks through the cache
// for the others of that name.
TEST(LazyTrustStore, EveryRootOfTheAskedNameIsAtHand) {
  const Issued old_root = Issue("Twin Root", nullptr);
  const Issued root = Issue("Twin Root", nullptr);
  const Issued leaf = Issue("localhost", &root, false);
  const RunStore store(Pem(old_root) + Pem(root));

  EXPECT_EQ(Verify(store.get(), leaf.cert.get()), X509_V_OK);
  EXPECT_EQ(Cached(store.get()), 2);
}

TEST(LazyTrustStore, VerificationsOnSeveralThreadsEachFindTheirRoot) {
  constexpr int kThreads = 4;
  std::vector<Issued> roots;
  std::vector<Issued> leaves;
  std::string bundle = OtherRoots(10);
  for (int i = 0; i < kThreads; ++i) {
    roots.push_back(Issue("Thread Root " + std::to_string(i), nullptr));
    leaves.push_back(Issue("localhost", &roots.back(), false));
    bundle += Pem(roots.back());
  }
  const RunStore store(bundle);

  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round) failures[i] += Verify(store.get(), leaves[i].cert.get()) != X509_V_OK;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(Cached(store.get()), kThreads);
}

// The doctor verifies six sites at once. A name with two roots must never be seen with only the
// first of them in the cache: the caller would look no further and refuse a valid chain.
TEST(LazyTrustStore, ConcurrentVerificationsNeverSeeHalfOfARepeatedName) {
  constexpr int kThreads = 6;
  const Issued old_root = Issue("Renewed Root", nullptr);
  const Issued root = Issue("Renewed Root", nullptr);
  const Issued leaf = Issue("localhost", &root, false);
  int failures = 0;
  for (int round = 0; round < 100; ++round) {
    const RunStore store(OtherRoots(2) + Pem(old_root) + Pem(root));
    std::atomic<int> waiting = kThreads;
    std::vector<std::thread> threads;
    std::atomic<int> failed = 0;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        for (--waiting; waiting > 0;) std::this_thread::yield();
        failed += Verify(store.get(), leaf.cert.get()) != X509_V_OK;
      });
    }
    for (auto& thread : threads) thread.join();
    failures += failed;
  }
  EXPECT_EQ(failures, 0);
}

// Certificates of one name are tried in the bundle's order, as the library's own loader has
// them: of two roots of one name that are both within their dates and whose leaf names no key
// identifier, the first is taken. Bundles of 17 certificates and more are the ones an unstable
// sort reorders.
TEST(LazyTrustStore, TriesRootsOfOneNameInTheBundlesOrder) {
  const testing_support::InMemoryAuthority signer("Twin Root");
  const testing_support::InMemoryAuthority twin("Twin Root");
  const std::string leaf_pem = signer.Leaf({"localhost"}, -60, 86400);
  const std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(leaf_pem.data(), static_cast<int>(leaf_pem.size())), BIO_free);
  const std::unique_ptr<X509, decltype(&X509_free)> leaf(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr),
                                                         X509_free);
  ASSERT_TRUE(leaf);
  TempDir dir;
  for (const int others : {15, 16, 40}) {
    SCOPED_TRACE(others + 2);
    const std::string filler = OtherRoots(others);
    const struct {
      const char* name;
      std::string bundle;
      int verdict;
    } cases[] = {
        {"signer first", signer.Pem() + twin.Pem() + filler, X509_V_OK},
        {"twin first", twin.Pem() + signer.Pem() + filler, X509_V_ERR_CERT_SIGNATURE_FAILURE},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      testing_support::WriteFile(dir / "bundle.pem", c.bundle);
      const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> eager(X509_STORE_new(), X509_STORE_free);
      const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> lazy(X509_STORE_new(), X509_STORE_free);
      ASSERT_EQ(X509_STORE_load_file(eager.get(), (dir / "bundle.pem").c_str()), 1);
      ASSERT_TRUE(LoadBundleLazily(lazy.get(), dir / "bundle.pem"));
      EXPECT_EQ(Verify(eager.get(), leaf.get()), c.verdict);
      EXPECT_EQ(Verify(lazy.get(), leaf.get()), c.verdict);
    }
  }
}

// The library's own loader is the judge of what a bundle holds.
TEST(LazyTrustStore, ReadsEveryBundleAsTheLibrarysLoaderDoes) {
  const Issued root = Issue("Judged Root", nullptr);
  const Issued leaf = Issue("localhost", &root, false);
  const std::string der = Der(root.cert.get());
  ASSERT_EQ(der.substr(0, 2), "\x30\x82");  // a long-form length, four bytes of header
  const std::string pem = Pem(root);

  std::string wrong_serial_tag = der;
  ASSERT_EQ(wrong_serial_tag[13], V_ASN1_INTEGER);  // after both headers and the version
  wrong_serial_tag[13] = V_ASN1_OCTET_STRING;
  const std::string indefinite = "\x30\x80" + der.substr(4) + std::string(2, '\0');

  const Issued broken = Issue("Broken Key Root", nullptr);
  std::string broken_key = Der(broken.cert.get());
  const ASN1_BIT_STRING* key_bits = X509_get0_pubkey_bitstr(broken.cert.get());
  const std::string point(reinterpret_cast<const char*>(key_bits->data), key_bits->length);
  ASSERT_NE(broken_key.find(point), std::string::npos);
  broken_key[broken_key.find(point) + point.size() - 1] ^= 0x01;  // off the curve

  const std::string key = sim::KeyPem(leaf.key.get());
  const struct {
    const char* name;
    std::string bundle;
    bool loads;
    int verdict = X509_V_OK;
  } cases[] = {
      {"roots only", OtherRoots(3) + pem, true},
      {"text around the blocks", "roots of the test\n" + pem + "\nthe end\n", true},
      {"an unknown block", pem + Block("SOMETHING ELSE", "abc"), true},
      {"a key", pem + key, true},
      {"a broken key", pem + Block("PRIVATE KEY", "not a key"), false},
      {"a broken revocation list", pem + Block("X509 CRL", "not a list"), false},
      {"a certificate cut short", pem + Block("CERTIFICATE", der.substr(0, der.size() / 2)), false},
      {"a certificate whose serial is no integer", Block("CERTIFICATE", wrong_serial_tag) + pem, false},
      {"bytes after a certificate", Block("CERTIFICATE", der + kTrailer), true},
      {"a certificate of indefinite length", Block("CERTIFICATE", indefinite), true},
      {"a root whose key is broken", Block("CERTIFICATE", broken_key) + pem, true},
      {"a root trusted for every use", TrustedFor(root.cert.get(), NID_anyExtendedKeyUsage), true},
      {"a root trusted for servers only", TrustedFor(root.cert.get(), NID_server_auth), true, X509_V_ERR_CERT_REJECTED},
      {"the old label", Block("X509 CERTIFICATE", der), true},
      {"no blocks", "no certificate here\n", false},
      {"only a key", key, false},
      {"base64 that is not", "-----BEGIN CERTIFICATE-----\n@@@@\n-----END CERTIFICATE-----\n", false},
      {"a block without its end", pem.substr(0, pem.find("-----END")), false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WriteFile(dir / "bundle.pem", c.bundle);
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> eager(X509_STORE_new(), X509_STORE_free);
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> lazy(X509_STORE_new(), X509_STORE_free);
    const bool eager_loaded = X509_STORE_load_file(eager.get(), (dir / "bundle.pem").c_str()) == 1;
    EXPECT_EQ(LoadBundleLazily(lazy.get(), dir / "bundle.pem"), eager_loaded);
    EXPECT_EQ(eager_loaded, c.loads);
    if (!eager_loaded) continue;
    EXPECT_EQ(Verify(lazy.get(), leaf.cert.get()), c.verdict);
    EXPECT_EQ(Verify(eager.get(), leaf.cert.get()), c.verdict);
  }
}

}  // namespace
}  // namespace net

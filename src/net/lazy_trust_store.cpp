#include "net/lazy_trust_store.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "net/certificate_subject.hpp"
#include "net/handle.hpp"

namespace net {
namespace {

void FreeText(char* text) { OPENSSL_free(text); }
void FreeBytes(unsigned char* bytes) { OPENSSL_free(bytes); }
void FreeInfos(STACK_OF(X509_INFO) * infos) { sk_X509_INFO_pop_free(infos, X509_INFO_free); }

using Bio = Owned<BIO, BIO_free>;
using Cert = Owned<X509, X509_free>;
using Name = Owned<X509_NAME, X509_NAME_free>;

struct PemBlock {
  Owned<char, FreeText> Name;
  Owned<char, FreeText> Header;
  Owned<unsigned char, FreeBytes> Data;
  long Length = 0;
};

enum class Read { KBlock, KEnd, KFailed };

// The library's own reader: the end of the file is the only failure that ends a bundle well.
Read NextBlock(BIO* in, PemBlock& block) {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  ERR_set_mark();
  if (PEM_read_bio(in, &name, &header, &data, &block.Length) == 0) {
    if (ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE) {
      ERR_pop_to_mark();
      return Read::KEnd;
    }
    ERR_clear_last_mark();
    return Read::KFailed;
  }
  ERR_clear_last_mark();
  block.Name.reset(name);
  block.Header.reset(header);
  block.Data.reset(data);
  return Read::KBlock;
}

struct Entry {
  Name Subject;
  std::vector<unsigned char> Der;  // until decoded
  Cert Certificate;
  bool InStore = false;
};

// The bundle's certificates by subject; the lookup's data.
class Bundle {
 public:
  // Indexes one certificate block; false where the library would fail the bundle over it.
  bool Add(const PemBlock& block) {
    EVP_CIPHER_INFO cipher;
    long length = block.Length;
    if (PEM_get_EVP_CIPHER_INFO(block.Header.get(), &cipher) == 0 ||
        PEM_do_header(&cipher, block.Data.get(), &length, nullptr, const_cast<char*>("")) == 0) {
      return false;
    }
    const unsigned char* der = block.Data.get();
    // Trust settings follow a trusted certificate's DER; such blocks are rare and read at once.
    const bool trusted = std::strcmp(block.Name.get(), PEM_STRING_X509_TRUSTED) == 0;
    if (!trusted) {
      ERR_set_mark();
      const auto subject = CertificateSubject({der, static_cast<std::size_t>(length)});
      const unsigned char* at = subject ? subject->data() : nullptr;
      Name name(subject ? d2i_X509_NAME(nullptr, &at, static_cast<long>(subject->size())) : nullptr);
      ERR_pop_to_mark();
      if (name) {
        entries_.push_back({std::move(name), {der, der + length}, nullptr});
        return true;
      }
    }
    // What the outline walk cannot take, the library's decoder decides, as it did for all.
    Cert cert(trusted ? d2i_X509_AUX(nullptr, &der, length) : d2i_X509(nullptr, &der, length));
    if (!cert) return false;
    Name name(X509_NAME_dup(X509_get_subject_name(cert.get())));
    if (!name) return false;
    entries_.push_back({std::move(name), {}, std::move(cert)});
    return true;
  }

  // Puts every certificate of the subject in the store's cache, decoding those not yet
  // decoded, and returns one of them. The store keeps all, since a caller that finds the one
  // returned is not the issuer looks through the cache for the others.
  X509* Provide(X509_STORE* store, const X509_NAME* subject) {
    const std::lock_guard hold(lock_);
    X509* found = nullptr;
    for (Entry& entry : entries_) {
      if (X509_NAME_cmp(entry.Subject.get(), subject) != 0) continue;
      Cache(store, entry);
      if (found == nullptr) found = entry.Certificate.get();
    }
    return found;
  }

  // A name with several certificates goes into the cache whole before any verification starts:
  // added one by one on demand, a verification on another thread could find the first in the
  // cache, never ask the lookup, and miss the one it needs. Such names are few in a bundle.
  // They go in in the bundle's order, the order in which the library's own loader has them
  // tried.
  void CacheRepeatedNames(X509_STORE* store) {
    std::vector<Entry*> by_name;
    for (Entry& entry : entries_) by_name.push_back(&entry);
    std::ranges::stable_sort(
        by_name, [](const Entry* a, const Entry* b) { return X509_NAME_cmp(a->Subject.get(), b->Subject.get()) < 0; });
    for (std::size_t i = 0; i + 1 < by_name.size(); ++i) {
      if (X509_NAME_cmp(by_name[i]->Subject.get(), by_name[i + 1]->Subject.get()) != 0) continue;
      Cache(store, *by_name[i]);
      Cache(store, *by_name[i + 1]);
    }
  }

 private:
  static void Cache(X509_STORE* store, Entry& entry) {
    if (!entry.Der.empty()) {
      const unsigned char* at = entry.Der.data();
      ERR_set_mark();
      entry.Certificate.reset(d2i_X509(nullptr, &at, static_cast<long>(entry.Der.size())));
      ERR_pop_to_mark();
      entry.Der = {};
    }
    if (entry.Certificate && !entry.InStore) entry.InStore = X509_STORE_add_cert(store, entry.Certificate.get()) == 1;
  }

  std::mutex lock_;
  std::vector<Entry> entries_;
};

int BySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* subject, X509_OBJECT* found) {
  if (type != X509_LU_X509) return 0;
  auto* bundle = static_cast<Bundle*>(X509_LOOKUP_get_method_data(lookup));
  X509* cert = bundle->Provide(X509_LOOKUP_get_store(lookup), subject);
  // The caller takes a reference of its own: `found` borrows the store's.
  if (cert == nullptr || X509_OBJECT_set1_X509(found, cert) != 1) return 0;
  X509_free(cert);
  return 1;
}

void FreeBundle(X509_LOOKUP* lookup) { delete static_cast<Bundle*>(X509_LOOKUP_get_method_data(lookup)); }

// One for the process: stores handed to TLS contexts may outlive the session that made them.
X509_LOOKUP_METHOD* BundleLookup() {
  static X509_LOOKUP_METHOD* const kMethod = [] {
    X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("lazily decoded bundle");
    if (made != nullptr) {
      X509_LOOKUP_meth_set_get_by_subject(made, BySubject);
      X509_LOOKUP_meth_set_free(made, FreeBundle);
    }
    return made;
  }();
  return kMethod;
}

bool IsCertificate(const char* label) {
  return std::strcmp(label, PEM_STRING_X509) == 0 || std::strcmp(label, PEM_STRING_X509_OLD) == 0 ||
         std::strcmp(label, PEM_STRING_X509_TRUSTED) == 0;
}

// Revocation lists and keys in the bundle, handed to the library's own reader: they fail the
// bundle as they did, and the lists are trusted and counted as they were.
bool AddOthers(X509_STORE* store, BIO* others, int& count) {
  if (BIO_pending(others) == 0) return true;
  const Owned<STACK_OF(X509_INFO), FreeInfos> infos(
      PEM_X509_INFO_read_bio(others, nullptr, nullptr, const_cast<char*>("")));
  if (!infos) return false;
  for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
    X509_CRL* list = sk_X509_INFO_value(infos.get(), i)->crl;
    if (list != nullptr && X509_STORE_add_crl(store, list) == 1) ++count;
  }
  return true;
}

}  // namespace

bool LoadBundleLazily(X509_STORE* store, const std::string& file) {
  const Bio in(BIO_new_file(file.c_str(), "r"));
  const Bio others(BIO_new(BIO_s_mem()));
  auto bundle = std::make_unique<Bundle>();
  if (!in || !others) return false;
  int count = 0;
  for (PemBlock block;;) {
    const Read read = NextBlock(in.get(), block);
    if (read == Read::KFailed) return false;
    if (read == Read::KEnd) break;
    if (!IsCertificate(block.Name.get())) {
      PEM_write_bio(others.get(), block.Name.get(), block.Header.get(), block.Data.get(), block.Length);
    } else if (bundle->Add(block)) {
      ++count;
    } else {
      return false;
    }
  }
  if (!AddOthers(store, others.get(), count) || count == 0) return false;
  bundle->CacheRepeatedNames(store);
  X509_LOOKUP_METHOD* method = BundleLookup();
  X509_LOOKUP* lookup = method != nullptr ? X509_STORE_add_lookup(store, method) : nullptr;
  if (lookup == nullptr || X509_LOOKUP_set_method_data(lookup, bundle.get()) != 1) return false;
  bundle.release();
  return true;
}

}  // namespace net

#include "net/session_caches.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "net/curl_trust.hpp"
#include "net/handle.hpp"
#include "net/lazy_trust_store.hpp"
#include "util/limits.hpp"

namespace net {
namespace {

// Longer than a run: each name is looked up, on a thread of its own, once per run rather than
// once a minute for each client.
constexpr long kNameCacheSeconds = 3600;

void Lock(CURL*, curl_lock_data data, curl_lock_access, void* locks) {
  (*static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(locks))[data].lock();
}

void Unlock(CURL*, curl_lock_data data, void* locks) {
  (*static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(locks))[data].unlock();
}

CURLcode TrustCallback(CURL*, void* ssl_ctx, void* caches) {
  return static_cast<SessionCaches*>(caches)->TrustFor(ssl_ctx);
}

// The library's global set-up loads the TLS library's tables and configuration: paid by the
// first session, not by every command. Safe from several threads in the library versions we
// build on (7.84 and later).
CURLSH* NewShare() {
  static const bool kReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return kReady ? curl_share_init() : nullptr;
}

}  // namespace

struct SessionCaches::Store {
  Owned<X509_STORE, X509_STORE_free> Roots;
};

SessionCaches::SessionCaches() : share_(NewShare()) {
  if (share_ == nullptr) return;
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, Lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, Unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, &locks_);
}

SessionCaches::~SessionCaches() {
  if (share_ != nullptr) curl_share_cleanup(share_);
}

void SessionCaches::Attach(CURL* handle) const {
  if (share_ != nullptr) curl_easy_setopt(handle, CURLOPT_SHARE, share_);
  curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, kNameCacheSeconds);
  // The library's built-in paths are those of the machine it was built on, and a static build
  // has none; the store of TrustFor() replaces them.
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN));
}

void SessionCaches::PrepareSiteGet(CURL* handle, const std::string& url, std::chrono::milliseconds limit) {
  Attach(handle);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, TrustCallback);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, util::limits::kRedirects);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

X509_STORE* SessionCaches::LoadRoots() {
  if (!trust_failure_.empty()) return nullptr;
  if (!store_) {
    const TrustRoots roots = FindTrustRoots();
    auto store = std::make_unique<Store>();
    store->Roots.reset(X509_STORE_new());
    if (!store->Roots) return nullptr;
    // OpenSSL's own chain policy: a chain ends at a trusted root. A partial chain would make
    // any intermediate in the bundle an anchor, so a root the bundle rejects would still be
    // trusted through it.
    X509_STORE_set_flags(store->Roots.get(), X509_V_FLAG_TRUSTED_FIRST);
    if (!roots.File.empty() && !LoadBundleLazily(store->Roots.get(), roots.File)) {
      trust_failure_ = "error setting certificate file: " + roots.File;
    } else if (!roots.Dir.empty() && X509_STORE_load_path(store->Roots.get(), roots.Dir.c_str()) != 1) {
      trust_failure_ = "error setting certificate path: " + roots.Dir;
    }
    if (!trust_failure_.empty()) return nullptr;
    store_ = std::move(store);
  }
  return store_->Roots.get();
}

CURLcode SessionCaches::TrustFor(void* ssl_ctx) {
  const std::lock_guard hold(store_lock_);
  X509_STORE* roots = LoadRoots();
  if (roots == nullptr) return trust_failure_.empty() ? CURLE_OUT_OF_MEMORY : CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), roots);
  return CURLE_OK;
}

X509_STORE* SessionCaches::Roots() {
  const std::lock_guard hold(store_lock_);
  return LoadRoots();
}

}  // namespace net

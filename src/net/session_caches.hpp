#pragma once

#include <curl/curl.h>
#include <openssl/types.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace net {

// The shared caches of the HTTP library and the trust store that HttpSession stands for.
class SessionCaches {
 public:
  SessionCaches();
  ~SessionCaches();
  SessionCaches(const SessionCaches&) = delete;
  SessionCaches& operator=(const SessionCaches&) = delete;

  // Puts the handle on the shared caches and keeps the library from reading trust roots itself:
  // a handle that verifies must install TrustFor() in its TLS contexts.
  void Attach(CURL* handle) const;

  // Attach() with TrustFor() as the handle's TLS callback, for a GET of a site's own address:
  // http or https, up to 10 redirects followed between them, the whole exchange within `limit`.
  void PrepareSiteGet(CURL* handle, const std::string& url, std::chrono::milliseconds limit);

  // Gives a new TLS context (an SSL_CTX) the trust store, reading it from FindTrustRoots() on
  // first use. A store that cannot be read fails every verifying handshake of the session.
  CURLcode TrustFor(void* ssl_ctx);
  // Why TrustFor() or Roots() failed; empty while they have not.
  const std::string& TrustFailure() const { return trust_failure_; }
  // The same trust store, for verifying a chain outside a handshake; null when it cannot be
  // read. It lives as long as the session.
  X509_STORE* Roots();

 private:
  struct Store;

  // Reads the store on first use; the caller holds store_lock_.
  X509_STORE* LoadRoots();

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  std::mutex store_lock_;
  std::unique_ptr<Store> store_;
  std::string trust_failure_;
};

}  // namespace net

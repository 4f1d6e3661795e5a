#pragma once

#include <memory>

namespace net {

// The library's handles behind a session; defined in net/session_caches.hpp for net's own
// transfers only.
class SessionCaches;

// What the HTTP transfers of one run share: open connections, TLS sessions, resolved names and
// the trust store. Each of these is costly to rebuild and the same for every transfer. The run
// has one thread, but `doctor` checks domains side by side, so the caches are locked.
// Its users go through net's operations (HttpClient, FetchSitePage, ProbeTls,
// ReadServedCertificate), which take it from Current().
class HttpSession {
 public:
  HttpSession();
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  SessionCaches& Caches() const { return *caches_; }

  // The session of the open run, or a fresh one for a client made outside any run.
  static std::shared_ptr<HttpSession> Current();

 private:
  std::unique_ptr<SessionCaches> caches_;
};

// Makes one session current for its lifetime, made when first asked for: the clients made
// meanwhile share it. Clients hold the session, so it ends with the last of them.
class HttpRun {
 public:
  HttpRun();
  ~HttpRun();
  HttpRun(const HttpRun&) = delete;
  HttpRun& operator=(const HttpRun&) = delete;

 private:
  std::shared_ptr<HttpSession> session_;
};

}  // namespace net

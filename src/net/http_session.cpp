#include "net/http_session.hpp"

#include <mutex>

#include "net/session_caches.hpp"

namespace net {
namespace {

// The session slot of the HttpRun that lasts, if any.
std::shared_ptr<HttpSession>* g_run_session = nullptr;
std::mutex g_run_lock;

}  // namespace

HttpSession::HttpSession() : caches_(std::make_unique<SessionCaches>()) {}

HttpSession::~HttpSession() = default;

std::shared_ptr<HttpSession> HttpSession::Current() {
  const std::lock_guard hold(g_run_lock);
  if (g_run_session == nullptr) return std::make_shared<HttpSession>();
  // Made on first use: a command that never goes online never sets the library up.
  if (!*g_run_session) *g_run_session = std::make_shared<HttpSession>();
  return *g_run_session;
}

HttpRun::HttpRun() {
  const std::lock_guard hold(g_run_lock);
  g_run_session = &session_;
}

HttpRun::~HttpRun() {
  const std::lock_guard hold(g_run_lock);
  g_run_session = nullptr;
}

}  // namespace net

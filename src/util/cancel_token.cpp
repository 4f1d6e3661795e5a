#include "util/cancel_token.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace util {

struct CancelToken::State {
  explicit State(int fd) : Fd(fd) {}
  ~State() { ::close(Fd); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  const int Fd;
};

Result<CancelToken> CancelToken::WithCancel() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return Fail(std::string("eventfd: ") + std::strerror(errno));
  CancelToken token;
  token.state_ = std::make_shared<State>(fd);
  return token;
}

void CancelToken::Cancel() const {
  if (!state_) return;
  // The counter is never read back, so the descriptor stays readable for good.
  const std::uint64_t one = 1;
  while (::write(state_->Fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool CancelToken::Cancelled() const {
  if (!state_) return false;
  pollfd fd{state_->Fd, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

int CancelToken::Fd() const { return state_ ? state_->Fd : -1; }

}  // namespace util

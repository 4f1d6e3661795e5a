#pragma once

#include <optional>

#include "util/err.hpp"

namespace util {

// SIGTERM, SIGINT and SIGHUP end a run by unwinding it, never from the handler: the handler
// only notes the signal, and the run's waits (a child process, an HTTP exchange, the loop over
// domains) see it and end with an error that names it, so that files being written are
// finished or removed and the lock is let go as on any other failure. A signal ignored when
// the agent started (nohup) stays ignored.
void CatchStopSignals();

// The first stop signal that arrived, if any.
std::optional<int> StopSignal();

// Readable once a stop signal has arrived, for poll(); -1 before CatchStopSignals.
int StopSignalFd();

// "interrupted by SIGTERM"
Err Interrupted(int signal);

// Fails with Interrupted once a stop signal has arrived.
Status CheckNotStopped();

// Ends the process by the stop signal that arrived, as that signal's default action would
// have, so that whoever started the agent (a shell, cron, timeout) learns how it ended. Returns
// when none arrived.
void EndByStopSignal();

}  // namespace util

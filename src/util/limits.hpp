#pragma once

// Every bound the agent sets on what comes from outside, with the reason for its size. A run is
// unattended and hourly: no answer, file or tool may keep it going for ever or make it hold an
// unbounded amount.

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace util::limits {

using std::chrono::milliseconds;

// HTTP exchanges with the provider and the panel.
inline constexpr milliseconds kConnect{30'000};
// From the established TCP connection to the end of the TLS handshake.
inline constexpr milliseconds kTlsHandshake{10'000};
// One whole exchange, redirects included.
inline constexpr milliseconds kExchange{60'000};
// An answer held whole; the largest the panel gives (a long domain listing) is far below it.
inline constexpr std::size_t kAnswerBytes = std::size_t{4} << 20;
// The provider's list of orders, read while it arrives and never held whole: about 300,000
// orders, three times a long-lived account's 100,000.
inline constexpr std::size_t kOrderListBytes = std::size_t{128} << 20;
// One order of that list; an order with hundreds of names fits many times over.
inline constexpr std::size_t kOrderBytes = std::size_t{1} << 20;
// Redirects followed, within the same origin only.
inline constexpr long kRedirects = 10;

// JSON nesting: copying, dumping and comparing a document recurse once per level.
inline constexpr int kJsonDepth = 64;

// A cPanel command-line tool: the longest call (key generation) takes seconds.
inline constexpr milliseconds kToolRun{120'000};
inline constexpr std::size_t kToolOutputBytes = std::size_t{16} << 20;

// The doctor's reads of the account's own sites.
inline constexpr milliseconds kRedirectProbe{30'000};
inline constexpr milliseconds kDoctorProbe{5'000};
inline constexpr std::size_t kDoctorPageBytes = 4096;

// .htaccess: Apache parses the whole file on every request, and the agent holds about three
// copies while it edits one.
inline constexpr std::size_t kRuleFileBytes = std::size_t{4} << 20;

// What a log line shows of a body or a tool's output.
inline constexpr std::size_t kShownBytes = 8 * 1024;
// The log file is renamed to .1 once it reaches this size.
inline constexpr off_t kLogFileBytes = off_t{10} << 20;

// Challenges tried per domain and run: each costs a published file and a confirmation that
// waits for the provider's fetch, and the next hourly run tries again.
inline constexpr std::size_t kChallengesPerDomain = 5;

}  // namespace util::limits

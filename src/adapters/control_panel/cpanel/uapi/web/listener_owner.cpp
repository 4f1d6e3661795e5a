/*
 * Finds out who owns the sockets listening on an address by reading the kernel's TCP tables. The
 * address is parsed, then rendered in each form in which the kernel could print a socket that
 * would accept the connection. Listening rows of both tables are compared with these forms as
 * text. A match with a uid other than 0 fails the check at once, and so does finding no match at
 * all.
 */
#include "adapters/control_panel/cpanel/uapi/web/listener_owner.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

constexpr std::string_view kListenState = "0A";

struct Listener {
  std::string LocalAddress;  // as the kernel prints it: hexadecimal address ":" hexadecimal port
  unsigned long Uid = 0;
};

std::vector<Listener> ReadListeners(const char* path) {
  std::vector<Listener> listeners;
  // A table that cannot be opened yields no rows, just like one without listeners.
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);  // column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    // The kernel joins the two queue sizes with a colon, and likewise the timer and its expiry, so
    // each pair reads as one field and the uid is the eighth.
    std::string slot, local, remote, state, queues, timer, retransmits;
    Listener listener;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> listener.Uid)) continue;
    if (state != kListenState) continue;
    listener.LocalAddress = local;
    listeners.push_back(std::move(listener));
  }
  return listeners;
}

// The kernel prints each 32-bit word of an address as the host reads it from memory.
std::string HexWords(const unsigned char* bytes, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; i += 4) {
    std::uint32_t word = 0;
    // The bytes 7F 00 00 01 become "0100007F" on a little-endian host and "7F000001" on a
    // big-endian one. The size must be a multiple of 4.
    std::memcpy(&word, bytes + i, 4);
    out += fmt::format("{:08X}", word);
  }
  return out;
}

struct Target {
  in_addr Address{};
  unsigned Port = 0;
};

std::optional<Target> ParseAddress(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  Target target;
  const std::string host = address.substr(0, colon);
  const std::string_view port = std::string_view(address).substr(colon + 1);
  if (inet_pton(AF_INET, host.c_str(), &target.Address) != 1) return std::nullopt;
  // The whole rest of the text must be a number: an empty port, trailing characters or a value
  // above 65535 make the address invalid.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), target.Port);
  if (ec != std::errc{} || end != port.data() + port.size() || target.Port > 65535) return std::nullopt;
  return target;
}

// Local addresses whose listeners would take a connection to `target`: the address itself,
// the IPv4 wildcard, and the IPv6 wildcard and mapped forms of a dual-stack socket.
std::array<std::string, 4> Candidates(const Target& target) {
  // Unlike the address words, the port is printed by its numeric value: 2083 becomes ":0823".
  const std::string port = fmt::format(":{:04X}", target.Port);
  const in_addr any{.s_addr = htonl(INADDR_ANY)};
  in6_addr mapped{};
  // An IPv4-mapped IPv6 address is ten zero bytes, two bytes of FF and the four IPv4 bytes.
  mapped.s6_addr[10] = 0xff;
  mapped.s6_addr[11] = 0xff;
  std::memcpy(&mapped.s6_addr[12], &target.Address, 4);
  const in6_addr any6 = in6addr_any;
  const auto v4 = [](const in_addr& a) { return HexWords(reinterpret_cast<const unsigned char*>(&a), 4); };
  return {v4(target.Address) + port, v4(any) + port, HexWords(any6.s6_addr, 16) + port,
          HexWords(mapped.s6_addr, 16) + port};
}

}  // namespace

util::Status CheckListenerOwnedByRoot(const std::string& address) {
  const auto target = ParseAddress(address);
  if (!target) return util::Fail(fmt::format("invalid panel address {}", address));
  const auto candidates = Candidates(*target);
  bool found = false;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    for (const Listener& listener : ReadListeners(path)) {
      if (std::find(candidates.begin(), candidates.end(), listener.LocalAddress) == candidates.end()) continue;
      if (listener.Uid != 0) {
        return util::Fail(fmt::format("the listener on {} belongs to uid {}, not to root: credentials not sent",
                                      address, listener.Uid));
      }
      // A match owned by root does not end the search, because a later row in either table may
      // match too and belong to another uid.
      found = true;
    }
  }
  if (!found) return util::Fail(fmt::format("nothing listens on {}: credentials not sent", address));
  return {};
}

}  // namespace adapters::control_panel::cpanel::uapi::web

#include "adapters/doctor/name_facts.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "net/handle.hpp"

namespace adapters::doctor {
namespace {

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

std::set<std::string> LocalAddresses() {
  std::set<std::string> local;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return local;
  const net::Owned<ifaddrs, freeifaddrs> owned(list);
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    if (std::string text = AddressText(entry->ifa_addr); !text.empty()) local.insert(std::move(text));
  }
  return local;
}

}  // namespace

core::ports::NameFacts ResolveName(const std::string& domain) {
  core::ports::NameFacts facts;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int code = getaddrinfo(domain.c_str(), nullptr, &hints, &found); code != 0) {
    facts.ResolveError = gai_strerror(code);
    return facts;
  }
  const net::Owned<addrinfo, freeaddrinfo> owned(found);
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    std::string text = AddressText(entry->ai_addr);
    if (!text.empty() && std::ranges::find(facts.Addresses, text) == facts.Addresses.end()) {
      facts.Addresses.push_back(std::move(text));
    }
  }
  const std::set<std::string> local = LocalAddresses();
  facts.Local = std::ranges::any_of(facts.Addresses, [&](const std::string& a) { return local.contains(a); });
  return facts;
}

}  // namespace adapters::doctor

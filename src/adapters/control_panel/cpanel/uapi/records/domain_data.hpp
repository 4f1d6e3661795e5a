#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// The virtual host that serves one domain.
struct VirtualHost {
  std::string DocumentRoot{};
  std::string Domain{};
  std::string HasCGI{};
  std::string HomeDir{};
  std::string IP{};
  std::optional<std::string> IPv6{};
  std::string Owner{};
  std::string ServerAlias{};
  std::string ServerName{};
  std::string Status{};
  std::string Type{};
  std::string User{};
};

struct DomainInfo {
  std::string Domain{};
  std::string DocumentRoot{};
};

// The domain listing.
struct DomainDataList {
  std::vector<std::string> AddonDomains{};
  std::string MainDomain{};
  std::vector<std::string> ParkedDomains{};
  std::vector<std::string> SubDomains{};

  // Main domain (even when empty), then addon, parked and sub domains, in reply order.
  std::vector<std::string> AllDomains() const;
};

// The domain listing with document roots.
struct DomainsInfo {
  std::vector<DomainInfo> AddonDomains{};
  std::vector<DomainInfo> SubDomains{};
  std::vector<std::string> ParkedDomains{};
  DomainInfo MainDomain{};
};

util::Status Decode(const Json& value, VirtualHost& out);
util::Status Decode(const Json& value, DomainInfo& out);
util::Status Decode(const Json& value, DomainDataList& out);
util::Status Decode(const Json& value, DomainsInfo& out);

}  // namespace adapters::control_panel::cpanel::uapi::records

#pragma once

// What the account-wide listings say about one domain, read so that an answer is given only
// where it is the one the per-domain call would give. Each listing is indexed by name once: a
// run looks up every domain of the account in it.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"

namespace adapters::control_panel::cpanel {

class InstalledHostsByName {
 public:
  explicit InstalledHostsByName(std::vector<uapi::records::InstalledHost> hosts);

  // The certificate the domain serves: an empty certificate when no website answers to the
  // name (the per-domain call then has nothing installed either), none when the listing
  // cannot tell for sure (two websites claim the name, or the entry lacks a member the agent
  // reads).
  std::optional<uapi::records::Certificate> CertificateOf(const std::string& domain) const;

 private:
  std::vector<uapi::records::InstalledHost> hosts_;
  // Keys in lower case; values index hosts_, each host at most once per name.
  std::unordered_map<std::string, std::vector<std::size_t>> by_server_name_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_other_name_;
};

class DocumentRootsByName {
 public:
  explicit DocumentRootsByName(const uapi::records::DomainsInfo& domains);

  // The document root the domain listing gives for the domain; parked domains share the main
  // domain's. None when the name is not listed or listed with two different roots.
  std::optional<std::string> RootOf(const std::string& domain) const;

 private:
  struct Listed {
    std::string Root;
    bool Conflict = false;
  };
  std::unordered_map<std::string, Listed> roots_;  // keys in lower case
};

}  // namespace adapters::control_panel::cpanel

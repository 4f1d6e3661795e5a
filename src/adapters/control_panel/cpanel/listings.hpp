#pragma once

// What the account-wide listings say about one domain, read so that an answer is given only
// where it is the one the per-domain call would give.

#include <optional>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"

namespace adapters::control_panel::cpanel {

// The certificate the domain serves according to the installed-hosts listing: an empty
// certificate when no website answers to the name (the per-domain call then has nothing
// installed either), none when the listing cannot tell for sure (two websites claim the
// name, or the entry lacks a member the agent reads).
std::optional<uapi::records::Certificate> ListedCertificate(const std::vector<uapi::records::InstalledHost>& hosts,
                                                            const std::string& domain);

// The document root the domain listing gives for the domain; parked domains share the main
// domain's. None when the name is not listed or listed with two different roots.
std::optional<std::string> ListedDocumentRoot(const uapi::records::DomainsInfo& domains, const std::string& domain);

}  // namespace adapters::control_panel::cpanel

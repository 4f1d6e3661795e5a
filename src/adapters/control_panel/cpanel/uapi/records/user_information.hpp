/*
 * Holds the account description that GetUserInformation returns, and declares the Decode overload
 * that fills it from the reply's JSON. The members are plain values with empty or zero defaults,
 * so a default-constructed record is valid but cannot tell a missing value from a real zero or
 * empty text.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// The account's description. Nothing reads its fields; their declared types still decide
// whether a reply decodes.
struct UserInformation {
  std::string AcceptableCPUUsageLimit{};
  std::string AcceptablePMemUsageLimit{};
  // Flags such as this one are integers, not bool, so a reader compares them with 0.
  std::int64_t BackupEnabled = 0;
  std::int64_t BandwidthLimit = 0;
  std::int64_t CGIEnabled = 0;
  std::string ChildWorkloads{};
  std::string ContactEmail{};
  std::string ContactEmail2{};
  std::string CPanelRootDirectory{};
  std::string Created{};
  std::string CreatedInVersion{};
  std::string DatabaseOwner{};
  std::vector<std::string> DeadDomains{};
  std::int64_t DemoMode = 0;
  std::string Disabled{};
  std::int64_t DiskBlockLimit = 0;
  std::int64_t DKIMEnabled = 0;
  std::string Domain{};
  std::vector<std::string> Domains{};
  // An ordered map with one integer per name; reading it with operator[] would add a missing name
  // as 0, so look names up with find.
  std::map<std::string, std::int64_t> Feature{};
  std::string FeatureList{};
  std::int64_t GID = 0;
  std::string HardCPUUsageLimit{};
  std::string HardPMemUsageLimit{};
  std::string HCTags{};
  std::string Home{};
  std::vector<std::string> HomeDirectoryLinks{};
  std::string InitialServerEnvType{};
  std::int64_t InitialServerLicenseType = 0;
  std::string IP{};
  std::string LastModified{};
  std::int64_t LegacyBackupEnabled = 0;
  std::string Locale{};
  std::string LveCPU{};
  std::string LvePMem{};
  std::string MailboxFormat{};
  std::int64_t MaxTeamUsers = 0;
  std::int64_t MaximumAddonDomains = 0;
  std::int64_t MaximumDatabases = 0;
  std::string MaximumDeferFailPercentage{};
  std::string MaximumEmailAccountDiskQuota{};
  std::string MaximumEmailsPerHour{};
  // An integer, while the mail account, subdomain and parked domain limits beside it are text:
  // check the declared type of each limit before comparing two of them.
  std::int64_t MaximumFTPAccounts = 0;
  std::string MaximumMailAccounts{};
  std::string MaximumMailingLists{};
  std::string MaximumParkedDomains{};
  std::string MaximumPassengerApps{};
  std::string MaximumSubdomains{};
  std::map<std::string, std::string> MXCheck{};
  std::string Owner{};
  std::vector<std::string> PackageExtensions{};
  std::string Plan{};
  std::string Shell{};
  std::int64_t SPFEnabled = 0;
  std::string SSLDefaultKeyType{};
  std::string Theme{};
  std::int64_t TransferredOrRestored = 0;
  std::int64_t UID = 0;
  std::string User{};
  std::int64_t UTF8Mailbox = 0;
  std::string UUID{};
  std::int64_t UUIDAddedAtAccountCreation = 0;
};

// The type of `out` selects this overload among the records' Decode functions.
util::Status Decode(const Json& value, UserInformation& out);

}  // namespace adapters::control_panel::cpanel::uapi::records

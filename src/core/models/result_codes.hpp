#pragma once

// Every code the agent's output carries: the "code" of a failed command's error object, and of
// each failed doctor check. Scripts act on them, so a code never changes its meaning; the README
// lists exactly these.

namespace core::models::codes {

// A failed command.
inline constexpr const char* kVendorNoCredentials = "vendor.noCredentials";
inline constexpr const char* kPanelNoCredentials = "panel.noCredentials";
inline constexpr const char* kRunInProgress = "run.inProgress";
inline constexpr const char* kRunBudgetExhausted = "run.budgetExhausted";
inline constexpr const char* kUninstallCronNotRemoved = "uninstall.cronNotRemoved";

// A failed doctor check.
inline constexpr const char* kConfigMissing = "config.missing";
inline constexpr const char* kConfigUnreadable = "config.unreadable";
inline constexpr const char* kConfigMode = "config.mode";
inline constexpr const char* kConfigNotRegistered = "config.notRegistered";
inline constexpr const char* kConfigInsecureUrl = "config.insecureUrl";
inline constexpr const char* kPanelNotDetected = "panel.notDetected";
inline constexpr const char* kPanelUnreachable = "panel.unreachable";
inline constexpr const char* kPanelNoDomains = "panel.noDomains";
inline constexpr const char* kProviderUnreachable = "provider.unreachable";
inline constexpr const char* kProviderTls = "provider.tls";
inline constexpr const char* kProviderTokenRejected = "provider.tokenRejected";
inline constexpr const char* kCronUnreadable = "cron.unreadable";
inline constexpr const char* kCronMissing = "cron.missing";
inline constexpr const char* kCronDuplicate = "cron.duplicate";
inline constexpr const char* kCronExecutableMissing = "cron.executableMissing";
inline constexpr const char* kCronOtherExecutable = "cron.otherExecutable";
inline constexpr const char* kDocrootUnknown = "docroot.unknown";
inline constexpr const char* kOrderNotIssued = "order.notIssued";
inline constexpr const char* kDnsNotHere = "dns.notHere";
inline constexpr const char* kValidationUnwritable = "validation.unwritable";
inline constexpr const char* kValidationBlocked = "validation.blocked";
inline constexpr const char* kHttpsUnreachable = "https.unreachable";
inline constexpr const char* kCertUntrusted = "cert.untrusted";
inline constexpr const char* kCertMismatch = "cert.mismatch";
inline constexpr const char* kCertExpired = "cert.expired";
inline constexpr const char* kCertExpiresSoon = "cert.expiresSoon";
inline constexpr const char* kHttpUnreachable = "http.unreachable";
inline constexpr const char* kRedirectMissing = "redirect.missing";
inline constexpr const char* kLastRunNone = "lastRun.none";
inline constexpr const char* kLastRunFailed = "lastRun.failed";
inline constexpr const char* kLastRunUnfinished = "lastRun.unfinished";
inline constexpr const char* kLastRunUnreadable = "lastRun.unreadable";

inline constexpr const char* kCommandCodes[] = {kVendorNoCredentials, kPanelNoCredentials, kRunInProgress,
                                                kRunBudgetExhausted, kUninstallCronNotRemoved};
inline constexpr const char* kDoctorCodes[] = {
    kConfigMissing,         kConfigUnreadable, kConfigMode,      kConfigNotRegistered, kConfigInsecureUrl,
    kPanelNotDetected,      kPanelUnreachable, kPanelNoDomains,  kProviderUnreachable, kProviderTls,
    kProviderTokenRejected, kCronUnreadable,   kCronMissing,     kCronDuplicate,       kCronExecutableMissing,
    kCronOtherExecutable,   kDocrootUnknown,   kOrderNotIssued,  kDnsNotHere,          kValidationUnwritable,
    kValidationBlocked,     kHttpsUnreachable, kCertUntrusted,   kCertMismatch,        kCertExpired,
    kCertExpiresSoon,       kHttpUnreachable,  kRedirectMissing, kLastRunNone,         kLastRunFailed,
    kLastRunUnfinished,     kLastRunUnreadable};

}  // namespace core::models::codes

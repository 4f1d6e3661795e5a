/*
 * Answers the operations defined here with one fixed error and touches neither the network nor the
 * disk. The arguments are left unnamed because none is read, and a cancel token makes no
 * difference since each method returns at once. Alive is the exception in form: it returns a plain
 * false, as a bool cannot carry the error.
 */
#include "adapters/control_panel/cpanel/uapi/unwired_web_user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {
namespace {

// Returning the bare std::unexpected instead of a finished result lets one helper serve both
// util::Status and util::Result of whatever record type, because each converts from it.
std::unexpected<util::Err> NotAvailable() { return util::Fail("web transport not available"); }

}  // namespace

util::Status UnwiredWebUserAPI::AddJob(const util::CancelToken&, const records::CronJob&) { return NotAvailable(); }

// Gives no reason and logs nothing, unlike UserAPI::Alive, which writes the listing's error to the
// debug log.
bool UnwiredWebUserAPI::Alive() { return false; }

// The existing credentials are not handed back here. UserAPI::CreateApiToken does so only after an
// "already exists" error, and this failure is a different one.
util::Result<std::string> UnwiredWebUserAPI::CreateApiToken(const util::CancelToken&, const std::string&) {
  return NotAvailable();
}

util::Result<records::CertificateDetails> UnwiredWebUserAPI::CurrentlyInstalledOnDomainCertificate(
    const util::CancelToken&, const std::string&) {
  return NotAvailable();
}

util::Result<records::VirtualHost> UnwiredWebUserAPI::DomainInfo(const util::CancelToken&, const std::string&) {
  return NotAvailable();
}

util::Result<records::CertificateRequest> UnwiredWebUserAPI::GenerateCertificateSigningRequest(
    const util::CancelToken&, const std::vector<std::string>&, const std::string&, const std::string&,
    const std::string&, const std::string&, const std::string&) {
  return NotAvailable();
}

util::Result<records::PrivateKey> UnwiredWebUserAPI::GeneratePrivateKey(const util::CancelToken&) {
  return NotAvailable();
}

util::Result<records::UserInformation> UnwiredWebUserAPI::GetUserInformation(const util::CancelToken&) {
  return NotAvailable();
}

util::Result<records::SSLInstallationResult> UnwiredWebUserAPI::InstallSSLOnDomain(
    const util::CancelToken&, const std::string&, const std::string&, const std::string&, const std::string&) {
  return NotAvailable();
}

util::Result<std::vector<std::string>> UnwiredWebUserAPI::ListAllDomains(const util::CancelToken&) {
  return NotAvailable();
}

util::Result<std::vector<records::CronJob>> UnwiredWebUserAPI::ListJobs(const util::CancelToken&) {
  return NotAvailable();
}

util::Result<std::vector<records::PrivateKey>> UnwiredWebUserAPI::ListSSLPrivateKeys(const util::CancelToken&) {
  return NotAvailable();
}

util::Status UnwiredWebUserAPI::RemoveJob(const util::CancelToken&, const records::CronJob&) { return NotAvailable(); }

// The result pointer is never written, so the caller's envelope keeps whatever it held before;
// only the Status tells of the failure.
util::Status UnwiredWebUserAPI::RunAPICommand(const util::CancelToken&, UAPIVersion, const std::string&,
                                              const std::string&, const std::vector<std::string>&, Result*) {
  return NotAvailable();
}

// Fails before any directory is prepared, so no empty target directory is left behind.
util::Result<records::ModifiedFileInfo> UnwiredWebUserAPI::SaveFileContent(const util::CancelToken&, const std::string&,
                                                                           const std::string&, const std::string&) {
  return NotAvailable();
}

}  // namespace adapters::control_panel::cpanel::uapi

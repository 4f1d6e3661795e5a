/*
 * Stands in for the certificate provider, so that issuing flows can be tested without a network.
 * Each override bundles its arguments, hands them to the Operation of the matching name and
 * returns the scripted result. The fake has no notion of a certificate's progress: requesting,
 * confirming and checking status are unrelated calls, and a test has to script each stage's
 * answer. The journal shows the order in which the stages were reached.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/vendor.hpp"
#include "fakes/operation.hpp"

namespace fakes {

using ChallengeRef = std::shared_ptr<const core::models::ActivationChallenge>;
using PemRef = std::shared_ptr<const core::models::PEM>;

// A scripted provider. Operations that return a value fail with "fake Vendor.<Op>: not
// scripted" until a test gives them results; the others succeed.
class FakeVendor : public core::ports::Vendor {
 public:
  using Ids = std::pair<std::string, std::string>;

  // Sharing one journal with a fake control panel makes the order of provider and panel calls
  // checkable.
  Journal journal = NewJournal();

  // The whole domain list is one argument, so a check of three domains is recorded as a single
  // call holding three strings.
  Operation<std::vector<std::string>, util::Result<std::vector<core::ports::ProviderSSLInfoRef>>>
      bulk_check_certificate_status{"Vendor.BulkCheckCertificateStatus"};
  Operation<std::string, util::Result<core::ports::ProviderSSLInfoRef>> check_certificate_status{
      "Vendor.CheckCertificateStatus"};
  Operation<NoArgs, util::Status> configure{"Vendor.Configure"};
  // Arguments: certificate id, challenge id.
  Operation<Ids, util::Result<core::ports::ProviderSSLInfoRef>> confirm_certificate_activation_codes_installed{
      "Vendor.ConfirmCertificateActivationCodesInstalled"};
  // Arguments: certificate id, installation id.
  Operation<Ids, util::Result<core::ports::ProviderSSLInfoRef>> confirm_certificate_installation{
      "Vendor.ConfirmCertificateInstallation"};
  Operation<std::string, util::Status> connect{"Vendor.Connect"};
  Operation<NoArgs, util::Status> disconnect{"Vendor.Disconnect"};
  // The answer is not computed from the domains passed in, so a script can return names that were
  // not asked about.
  Operation<std::vector<std::string>, util::Result<std::vector<std::string>>> filter_domains_with_certificates{
      "Vendor.FilterDomainsWithCertificates"};
  // The pointer inside a success can be null, which a caller sees as something other than an
  // error.
  Operation<std::string, util::Result<PemRef>> get_pem{"Vendor.GetPEM"};
  Operation<NoArgs, bool> is_configured{"Vendor.IsConfigured"};
  // Underscore added because register is a C++ keyword. The registration token is recorded, and
  // the scripted text is returned.
  Operation<std::string, util::Result<std::string>> register_{"Vendor.Register"};
  Operation<NoArgs, util::Status> remove{"Vendor.Remove"};
  // Arguments: certificate id, signing request.
  Operation<Ids, util::Result<core::ports::ProviderSSLInfoRef>> request_certificate{"Vendor.RequestCertificate"};
  // The elements have the same pointer type that the fake control panel's activation calls take,
  // so a test can check that the very same challenge object was passed on.
  Operation<std::string, util::Result<std::vector<ChallengeRef>>> request_certificate_activation_codes{
      "Vendor.RequestCertificateActivationCodes"};
  Operation<NoArgs, util::Status> test_connection{"Vendor.TestConnection"};

  util::Result<std::vector<core::ports::ProviderSSLInfoRef>> BulkCheckCertificateStatus(
      const std::vector<std::string>& domains) override {
    // Lists compare element by element, so the recorded call matches only if the domains came in
    // the expected order.
    return bulk_check_certificate_status.Call(*journal, domains);
  }
  util::Result<core::ports::ProviderSSLInfoRef> CheckCertificateStatus(const std::string& domain) override {
    return check_certificate_status.Call(*journal, domain);
  }
  util::Status Configure() override { return configure.Call(*journal, {}); }
  util::Result<core::ports::ProviderSSLInfoRef> ConfirmCertificateActivationCodesInstalled(
      const std::string& certificate_id, const std::string& challenge_id) override {
    // Both ids are strings; the certificate id goes first in every pair this class records, and a
    // swap would still compile.
    return confirm_certificate_activation_codes_installed.Call(*journal, {certificate_id, challenge_id});
  }
  util::Result<core::ports::ProviderSSLInfoRef> ConfirmCertificateInstallation(
      const std::string& certificate_id, const std::string& installation_id) override {
    return confirm_certificate_installation.Call(*journal, {certificate_id, installation_id});
  }
  util::Status Connect(const std::string& credentials) override { return connect.Call(*journal, credentials); }
  util::Status Disconnect() override { return disconnect.Call(*journal, {}); }
  util::Result<std::vector<std::string>> FilterDomainsWithCertificates(
      const std::vector<std::string>& domains) override {
    return filter_domains_with_certificates.Call(*journal, domains);
  }
  util::Result<PemRef> GetPEM(const std::string& certificate_id) override {
    return get_pem.Call(*journal, certificate_id);
  }
  // Connect and Configure have no effect on this answer; it comes from the script alone.
  bool IsConfigured() override { return is_configured.Call(*journal, {}); }
  util::Result<std::string> Register(const std::string& registration_token) override {
    return register_.Call(*journal, registration_token);
  }
  util::Status Remove() override { return remove.Call(*journal, {}); }
  util::Result<core::ports::ProviderSSLInfoRef> RequestCertificate(const std::string& certificate_id,
                                                                   const std::string& csr_pem) override {
    // The signing request is recorded as text and never parsed, so a short placeholder is enough
    // for this fake.
    return request_certificate.Call(*journal, {certificate_id, csr_pem});
  }
  util::Result<std::vector<ChallengeRef>> RequestCertificateActivationCodes(
      const std::string& certificate_id) override {
    return request_certificate_activation_codes.Call(*journal, certificate_id);
  }
  util::Status TestConnection() override { return test_connection.Call(*journal, {}); }
};

}  // namespace fakes

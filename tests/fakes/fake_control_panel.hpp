/*
 * Stands in for a hosting control panel by turning each port call into a recorded, scripted
 * answer. Every override packs its arguments into one value and passes it to the Operation of the
 * matching name, together with the journal, and returns what that Operation yields. No state links
 * the operations: adding a job does not change the job list, and installing a certificate does not
 * change what inspection reports. A test therefore scripts each answer it needs before the code
 * under test asks for it, and reads the recorded arguments afterwards.
 */
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ports/control_panel.hpp"
#include "fakes/operation.hpp"

namespace fakes {

using PanelSSLInfoRef = std::shared_ptr<const core::models::ControlPanelSSLInfo>;
using CsrFieldsRef = std::shared_ptr<const core::models::CertificateSigningRequestProperties>;

// A scripted control panel. Operations that return a value fail with "fake
// ControlPanel.<Op>: not scripted" until a test gives them results; the others succeed.
class FakeControlPanel : public core::ports::ControlPanel {
 public:
  using Texts = std::pair<std::string, std::string>;

  // A shared handle that is dereferenced on each call. Assigning another fake's journal here
  // before the run puts both fakes' calls into one sequence; calls made earlier stay in the old
  // journal.
  Journal journal = NewJournal();

  // The recorded pair holds a shared_ptr, and comparing two such pairs compares the pointers, not
  // the challenges. To check the contents, dereference the second element.
  Operation<std::pair<std::string, std::shared_ptr<const core::models::ActivationChallenge>>, util::Status>
      activate_certificate_for_domain{"ControlPanel.ActivateCertificateForDomain"};
  Operation<std::pair<std::string, std::shared_ptr<const core::models::ActivationChallenge>>, util::Status>
      deactivate_certificate_for_domain{"ControlPanel.DeactivateCertificateForDomain"};
  // Arguments: schedule, command.
  Operation<Texts, util::Status> add_job{"ControlPanel.AddJob"};
  // With no arguments to record, a test can check only how often and when this was called.
  Operation<NoArgs, util::Status> configure{"ControlPanel.Configure"};
  Operation<std::string, util::Status> connect{"ControlPanel.Connect"};
  // The key is whatever text the test scripts; nothing is generated, so it need not be valid
  // unless the code under test parses it.
  Operation<NoArgs, util::Result<std::string>> create_private_key{"ControlPanel.CreatePrivateKey"};
  // Arguments: domain, request fields. The fields are held by pointer, so equality between
  // recorded calls means the same object, not equal fields.
  Operation<std::pair<std::string, CsrFieldsRef>, util::Result<std::string>> create_single_domain_csr{
      "ControlPanel.CreateSingleDomainCSR"};
  Operation<std::string, util::Status> disable_redirect{"ControlPanel.DisableRedirect"};
  Operation<NoArgs, util::Status> disconnect{"ControlPanel.Disconnect"};
  Operation<std::string, util::Result<std::string>> document_root{"ControlPanel.DocumentRoot"};
  Operation<std::string, util::Status> enable_redirect{"ControlPanel.EnableRedirect"};
  // A success may still carry a null pointer, which is a different outcome from an error. Script
  // both if the caller treats them differently.
  Operation<std::string, util::Result<PanelSSLInfoRef>> inspect_domain_certificate{
      "ControlPanel.InspectDomainCertificate"};
  // Arguments: domain, certificate, key, chain.
  Operation<std::tuple<std::string, std::string, std::string, std::string>, util::Result<std::string>>
      install_certificate_on_domain{"ControlPanel.InstallCertificateOnDomain"};
  // Arguments: domain, bundle.
  Operation<Texts, util::Result<std::string>> install_pem_on_domain{"ControlPanel.InstallPemOnDomain"};
  // A plain bool has no room for an error, so a caller sees only yes or no.
  Operation<NoArgs, bool> is_configured{"ControlPanel.IsConfigured"};
  // Returns the entries by value, while InspectDomainCertificate hands out a pointer to a single
  // one. The two are scripted separately and agree only if the test makes them agree.
  Operation<NoArgs, util::Result<std::vector<core::models::ControlPanelSSLInfo>>> list_installed_certificates{
      "ControlPanel.ListInstalledCertificates"};
  Operation<NoArgs, util::Result<std::vector<std::string>>> list_jobs{"ControlPanel.ListJobs"};
  Operation<NoArgs, util::Result<std::vector<std::string>>> list_user_domains{"ControlPanel.ListUserDomains"};
  Operation<NoArgs, core::models::SupportedControlPanel> name{"ControlPanel.Name"};
  // Has three outcomes: true, false and an error. Testing the result itself tells only whether the
  // call succeeded; the answer has to be read from inside it.
  Operation<std::string, util::Result<bool>> redirect_in_place{"ControlPanel.RedirectInPlace"};
  // The trailing underscore is needed because register is a reserved word in C++.
  Operation<std::string, util::Result<std::string>> register_{"ControlPanel.Register"};
  Operation<NoArgs, util::Status> remove{"ControlPanel.Remove"};
  // Arguments: domain, certificate, chain.
  Operation<std::tuple<std::string, std::string, std::string>, util::Status> remove_certificate{
      "ControlPanel.RemoveCertificate"};
  // Takes the command alone, without the schedule that AddJob gets, so a test compares it with the
  // second element of an add_job call.
  Operation<std::string, util::Status> remove_job{"ControlPanel.RemoveJob"};
  // Arguments: domain, bundle.
  Operation<Texts, util::Status> remove_pem{"ControlPanel.RemovePem"};
  Operation<NoArgs, util::Status> test_connection{"ControlPanel.TestConnection"};
  Operation<NoArgs, std::string> version{"ControlPanel.Version"};

  util::Status ActivateCertificateForDomain(
      const std::string& domain, std::shared_ptr<const core::models::ActivationChallenge> challenge) override {
    // The domain is copied into the pair because it arrives by reference; the challenge pointer is
    // already this call's own and can be moved.
    return activate_certificate_for_domain.Call(*journal, {domain, std::move(challenge)});
  }
  util::Status DeactivateCertificateForDomain(
      const std::string& domain, std::shared_ptr<const core::models::ActivationChallenge> challenge) override {
    return deactivate_certificate_for_domain.Call(*journal, {domain, std::move(challenge)});
  }
  util::Status AddJob(const std::string& schedule, const std::string& command) override {
    // Both elements are strings, so swapping them would still compile and only show up as wrong
    // recorded calls.
    return add_job.Call(*journal, {schedule, command});
  }
  // The empty braces build the NoArgs value that operations without parameters expect.
  util::Status Configure() override { return configure.Call(*journal, {}); }
  util::Status Connect(const std::string& credentials) override { return connect.Call(*journal, credentials); }
  util::Result<std::string> CreatePrivateKey() override { return create_private_key.Call(*journal, {}); }
  util::Result<std::string> CreateSingleDomainCSR(const std::string& domain, CsrFieldsRef props) override {
    return create_single_domain_csr.Call(*journal, {domain, std::move(props)});
  }
  util::Status DisableRedirect(const std::string& domain) override { return disable_redirect.Call(*journal, domain); }
  util::Status Disconnect() override { return disconnect.Call(*journal, {}); }
  util::Result<std::string> DocumentRoot(const std::string& domain) override {
    return document_root.Call(*journal, domain);
  }
  util::Status EnableRedirect(const std::string& domain) override { return enable_redirect.Call(*journal, domain); }
  util::Result<PanelSSLInfoRef> InspectDomainCertificate(const std::string& domain) override {
    return inspect_domain_certificate.Call(*journal, domain);
  }
  util::Result<std::string> InstallCertificateOnDomain(const std::string& domain, const std::string& cert,
                                                       const std::string& key, const std::string& chain) override {
    // The tuple order is what tests index into: std::get<2> is the key here, but the chain in
    // RemoveCertificate, which takes no key.
    return install_certificate_on_domain.Call(*journal, {domain, cert, key, chain});
  }
  util::Result<std::string> InstallPemOnDomain(const std::string& domain, const std::string& pem) override {
    return install_pem_on_domain.Call(*journal, {domain, pem});
  }
  // Answers from the script alone: an earlier Configure or Remove on this fake does not change it.
  bool IsConfigured() override { return is_configured.Call(*journal, {}); }
  util::Result<std::vector<core::models::ControlPanelSSLInfo>> ListInstalledCertificates() override {
    return list_installed_certificates.Call(*journal, {});
  }
  util::Result<std::vector<std::string>> ListJobs() override { return list_jobs.Call(*journal, {}); }
  util::Result<std::vector<std::string>> ListUserDomains() override { return list_user_domains.Call(*journal, {}); }
  core::models::SupportedControlPanel Name() override { return name.Call(*journal, {}); }
  util::Result<bool> RedirectInPlace(const std::string& domain) override {
    return redirect_in_place.Call(*journal, domain);
  }
  util::Result<std::string> Register(const std::string& credentials) override {
    return register_.Call(*journal, credentials);
  }
  util::Status Remove() override { return remove.Call(*journal, {}); }
  util::Status RemoveCertificate(const std::string& domain, const std::string& cert,
                                 const std::string& chain) override {
    // Three strings of one type, so only their position tells the certificate from the chain.
    return remove_certificate.Call(*journal, {domain, cert, chain});
  }
  util::Status RemoveJob(const std::string& command) override { return remove_job.Call(*journal, command); }
  util::Status RemovePem(const std::string& domain, const std::string& pem) override {
    // Uses the same domain and bundle order as InstallPemOnDomain, so the recorded pairs of the
    // two can be compared directly.
    return remove_pem.Call(*journal, {domain, pem});
  }
  util::Status TestConnection() override { return test_connection.Call(*journal, {}); }
  std::string Version() override { return version.Call(*journal, {}); }
};

}  // namespace fakes

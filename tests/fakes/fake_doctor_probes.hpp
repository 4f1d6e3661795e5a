/*
 * Answers questions about the machine from plain fields that a test fills in, with no network or
 * file access. Machine-wide probes return their field as it stands and leave no record. Probes
 * about one domain first note the call under a lock, then look the domain up in their map. Those
 * maps are read without the lock, so a test must finish filling them before probes run on several
 * threads.
 */
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/ports/doctor_probes.hpp"

namespace fakes {

// Scripted machine facts. Site probes answer from per-domain maps (a missing domain gets an
// empty answer) and record which domains they were asked about, from any thread.
class FakeDoctorProbes : public core::ports::DoctorProbes {
 public:
  core::ports::CredentialFacts credentials{};
  util::Result<std::shared_ptr<core::ports::ControlPanel>> panel = util::Fail("no panel scripted");
  util::Result<std::shared_ptr<core::ports::Vendor>> vendor = util::Fail("no vendor scripted");
  std::string executable = "/home/u/bin/keelcert-agent";
  // Initialised from executable, so it must stay declared after it. Changing executable later does
  // not update this set.
  std::set<std::string> executables{executable};
  // Has three outcomes: an error, a success with no status, which is the default, and a success
  // with one.
  util::Result<std::optional<core::models::RunStatus>> runStatus = std::optional<core::models::RunStatus>();
  util::Result<std::string> runLog = std::string();
  // A fixed clock: it stands still until a test assigns a new value.
  util::Instant now = util::Instant::FromUnix(1'800'000'000);
  std::map<std::string, core::ports::NameFacts> names{};
  std::map<std::string, core::ports::ValidationProbe> validations{};
  // Unlike names and validations, a domain missing here or in redirects gets the error "not
  // scripted".
  std::map<std::string, util::Result<core::ports::ServedCertificate>> served{};
  std::map<std::string, util::Result<bool>> redirects{};

  // Returns a copy, so the caller can walk it while other threads still record. With parallel
  // probes the order may vary between runs.
  std::vector<std::string> probed() const {
    std::lock_guard lock(mu);
    return probed_;
  }

  core::ports::CredentialFacts ReadCredentials() override { return credentials; }
  util::Result<std::shared_ptr<core::ports::ControlPanel>> DetectPanel() override { return panel; }
  // The argument is ignored; every call gets the same scripted vendor.
  util::Result<std::shared_ptr<core::ports::Vendor>> OpenVendor(const std::string&) override { return vendor; }
  util::Result<std::string> ExecutablePath() override { return executable; }
  bool IsExecutableFile(const std::string& path) override { return executables.contains(path); }
  util::Result<std::optional<core::models::RunStatus>> ReadRunStatus() override { return runStatus; }
  util::Result<std::string> ReadRunLog() override { return runLog; }
  util::Instant Now() override { return now; }
  core::ports::NameFacts Resolve(const std::string& domain) override {
    record("Resolve " + domain);
    return Lookup(names, domain, core::ports::NameFacts{});
  }
  core::ports::ValidationProbe ProbeValidation(const std::string& domain, const std::string& root) override {
    // The root is part of the entry, so a probe of a.test in /srv reads "ProbeValidation a.test
    // /srv".
    record("ProbeValidation " + domain + " " + root);
    return Lookup(validations, domain, core::ports::ValidationProbe{});
  }
  util::Result<core::ports::ServedCertificate> FetchServedCertificate(const std::string& domain) override {
    record("FetchServedCertificate " + domain);
    // The fallback is wrapped in the full Result type because Lookup takes its return type from
    // it.
    return Lookup(served, domain, util::Result<core::ports::ServedCertificate>(util::Fail("not scripted")));
  }
  util::Result<bool> NeedRedirect(const std::string& domain) override {
    record("NeedRedirect " + domain);
    return Lookup(redirects, domain, util::Result<bool>(util::Fail("not scripted")));
  }

 private:
  template <class Map, class Value>
  static Value Lookup(const Map& map, const std::string& key, Value fallback) {
    // find leaves the map unchanged, where operator[] would insert and cannot be used on a const
    // map.
    const auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
  }
  void record(std::string call) {
    std::lock_guard lock(mu);
    probed_.push_back(std::move(call));
  }

  // Mutable so that the const probed() can lock it; guards probed_ but not the scripted fields.
  mutable std::mutex mu;
  std::vector<std::string> probed_;
};

}  // namespace fakes

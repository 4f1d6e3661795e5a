#include "core/services/doctor.hpp"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "adapters/doctor/diagnosis_output.hpp"
#include "adapters/doctor/machine_probes.hpp"
#include "cli/commands.hpp"
#include "cli/root.hpp"
#include "config/log_file.hpp"

namespace cli {
namespace {

// Checks the whole chain a certificate needs and says what is broken. It ends with status 1
// when any check fails, so a script can tell without reading the output.
util::Status RunDoctor(const Options& options) {
  auto probes = std::make_shared<adapters::doctor::MachineProbes>(options.configPath,
                                                                  getHomeDirectory() + "/" + config::kLogFile);
  const core::models::Diagnosis diagnosis = core::services::DoctorService(probes).Run();
  std::cout << (::isatty(STDOUT_FILENO) ? adapters::doctor::FormatChecklist(diagnosis)
                                        : adapters::doctor::FormatDiagnosisJson(diagnosis) + "\n")
            << std::flush;
  if (!diagnosis.Passed()) std::exit(1);
  return {};
}

}  // namespace

std::unique_ptr<Command> NewDoctorCommand(Options& options) {
  return std::make_unique<Command>("doctor", "Check why a domain has no certificate",
                                   "Checks the credential file, the control panel, the provider, the scheduled job, "
                                   "every domain's validation path and served certificate, and the last run.",
                                   [&options] { return RunDoctor(options); });
}

}  // namespace cli

// The reading of crontab lines that decides which line is the agent's job.
#include <string>

#include "adapters/cron/crontab_line.hpp"
#include "input.hpp"

using adapters::cron::IsJobOf;
using adapters::cron::JobCommand;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = fuzz::Text(data, size);
  const auto command = JobCommand(line);
  if (!command) {
    fuzz::Require(!IsJobOf(line, ""), "a line without a command ran one");
    return 0;
  }
  fuzz::Require(line.ends_with(*command), "the command is not the end of its line");
  fuzz::Require(IsJobOf(line, *command), "a job line does not run its own command");
  fuzz::Require(line.find_first_not_of(" \t") == std::string_view::npos || line[line.find_first_not_of(" \t")] != '#',
                "a comment was read as a job");
  // A commented-out copy of a job is never that job.
  fuzz::Require(!IsJobOf("#" + std::string(line), *command), "a commented-out job counted");
  return 0;
}

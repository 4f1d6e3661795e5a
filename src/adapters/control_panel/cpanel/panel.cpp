/*
 * Chooses how a cPanel account is reached and which cron manager serves it, then forwards cron
 * work to that manager. Register and Connect store the credentials, let SelectApi set currentApi,
 * and finish by having selectCronManager set cronManager; the job methods fail until that has
 * succeeded once. Register also asks for an API token and falls back to the command-line tools
 * when it gets none. A switch of transport empties the account-wide listings kept in the object.
 */
#include "adapters/control_panel/cpanel/panel.hpp"

#include "adapters/control_panel/cpanel/api_cron_manager.hpp"
#include "adapters/control_panel/cpanel/uapi/api_factory.hpp"
#include "adapters/cron/crontab_manager.hpp"
#include "adapters/redirect/apache_rule_generator.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel {
namespace {

constexpr const char* kNotConnected = "failed to connect to cPanel";

}  // namespace

// The panel takes its own copy of the APIFactory pointer here, so InitAPIFactory must have run
// before; running it later does not reach a panel already made.
std::shared_ptr<CPanel> New() { return std::make_shared<CPanel>(uapi::APIFactory, adapters::cron::SystemCronTab); }

CPanel::CPanel(std::shared_ptr<uapi::UserApiFactory> apiFactory,
               std::shared_ptr<core::ports::CronManager> system_cron_tab)
    : apiFactory(std::move(apiFactory)),
      system_cron_tab_(std::move(system_cron_tab)),
      redirectRuleGenerator(std::make_shared<redirect::ApacheRuleGenerator>()) {}

void CPanel::SelectApi() {
  if (credentials.empty()) {
    util::log::Debug("No credentials provided, using CLI");
    useCli();
  } else {
    util::log::Debug("Credentials provided, using Web");
    useWeb();
  }
}

void CPanel::useCli() {
  currentApi = apiFactory->CreateCLIUserAPI();
  // The cached listings came through the previous transport, which may have acted for another
  // account, so they and the listing count start afresh.
  installed_hosts_.reset();
  installed_hosts_listings_ = 0;
  document_roots_.reset();
}

void CPanel::useWeb() {
  currentApi = apiFactory->CreateWebUserAPI(credentials);
  installed_hosts_.reset();
  installed_hosts_listings_ = 0;
  document_roots_.reset();
}

util::Result<std::string> CPanel::Register(const std::string& credentials) {
  this->credentials = credentials;
  SelectApi();
  auto token = currentApi->CreateApiToken(util::CancelToken{}, credentials);
  if (token) {
    // The caller stores nothing on error, so a failed selection outweighs the token.
    if (auto selected = selectCronManager(); !selected) return std::unexpected(selected.error());
    return token;
  }
  // Without a token the panel works through the command-line tools, even if credentials were
  // given. If those tools are not alive either, the error returned is the one from the token
  // request.
  useCli();
  if (!TestConnection()) return util::FailWrap("failed to register: ", token.error());
  if (auto selected = selectCronManager(); !selected) return std::unexpected(selected.error());
  return std::string{};
}

util::Status CPanel::Connect(const std::string& credentials) {
  this->credentials = credentials;
  SelectApi();
  if (auto tested = TestConnection(); !tested) return tested;
  return selectCronManager();
}

util::Status CPanel::TestConnection() {
  if (!currentApi || !currentApi->Alive()) return util::Fail(kNotConnected);
  return {};
}

bool CPanel::IsConfigured() { return currentApi && currentApi->Alive(); }

core::models::SupportedControlPanel CPanel::Name() { return core::models::kControlPanelCPanel; }

std::string CPanel::Version() { return "unknown"; }

util::Status CPanel::Configure() { return {}; }

util::Status CPanel::Disconnect() { return {}; }

util::Status CPanel::Remove() { return {}; }

// Prefers cPanel's cron API; the system crontab serves when the API cannot list the jobs.
util::Status CPanel::selectCronManager() {
  // Listing the jobs serves as the probe: cronManager is replaced only once a manager has
  // answered. The API manager is built over the transport of this moment, so this has to run again
  // after useCli or useWeb.
  auto via_api = std::make_shared<CronManager>(currentApi);
  auto probe = via_api->ListJobs();
  if (probe) {
    cronManager = std::move(via_api);
    return {};
  }
  util::log::Errorf("failed to list jobs using API: {}", probe.error().text());
  auto listed = system_cron_tab_->ListJobs();
  // With both managers failing, the caller gets the crontab's error; the API's error is only in
  // the log.
  if (!listed) {
    util::log::Errorf("failed to list jobs using system crontab: {}", listed.error().text());
    return std::unexpected(listed.error());
  }
  cronManager = system_cron_tab_;
  return {};
}

// A panel that was never connected has neither transport nor cron manager; its operations
// fail instead of reaching for what is not there.
util::Result<uapi::UserAPI*> CPanel::Transport() const {
  if (!currentApi) return util::Fail(kNotConnected);
  // The pointer is borrowed: currentApi owns the object, and a later change of transport may
  // destroy it.
  return currentApi.get();
}

util::Result<core::ports::CronManager*> CPanel::ActiveCronManager() const {
  if (!cronManager) return util::Fail(kNotConnected);
  return cronManager.get();
}

util::Result<std::vector<std::string>> CPanel::ListJobs() {
  auto manager = ActiveCronManager();
  if (!manager) return std::unexpected(manager.error());
  return (*manager)->ListJobs();
}

util::Status CPanel::AddJob(const std::string& schedule, const std::string& command) {
  auto manager = ActiveCronManager();
  if (!manager) return std::unexpected(manager.error());
  return (*manager)->AddJob(schedule, command);
}

util::Status CPanel::RemoveJob(const std::string& command) {
  auto manager = ActiveCronManager();
  if (!manager) return std::unexpected(manager.error());
  return (*manager)->RemoveJob(command);
}

}  // namespace adapters::control_panel::cpanel

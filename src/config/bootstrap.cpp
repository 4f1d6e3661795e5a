#include "config/bootstrap.hpp"

#include <unistd.h>

#include <climits>
#include <string>

#include "config/config_store.hpp"
#include "util/logger.hpp"
#include "util/user.hpp"

namespace config {
namespace {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name) != 0) return "";
  name[HOST_NAME_MAX] = '\0';
  return name;
}

}  // namespace

void Bootstrap() {
  InitGlobalStore();
  ConfigStore& store = GlobalStore();

  const auto user = util::LookupCurrentUser();
  const std::string home = user ? user->Home : "";
  store.SetConfigFile(home + "/.keelcert-agent.yaml", FileFormat::Yaml);
  const std::string hostname = HostName();

  if (!user) {
    util::log::Debug("error reading config file: the current user is not in the user database");
  } else if (auto read = store.ReadInConfig(); !read) {
    util::log::Debug("error reading config file: " + read.error().text());
  }

  store.SetDefault("user.home", home);
  store.SetDefault("user.name", user ? user->Name : "");
  store.SetDefault("user.hostname", hostname);
  store.SetDefault("ssl.csr.defaultCountryName", "US");
  store.SetDefault("ssl.csr.defaultLocalityName", "Phoenix");
  store.SetDefault("ssl.csr.defaultOrganizationName", "Organization");
  store.SetDefault("ssl.csr.defaultStateOrProvinceName", "AZ");
  store.SetDefault("vendor.sample.url", "https://localhost/api/v1/certdesk/");
}

}  // namespace config

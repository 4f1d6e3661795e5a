/*
 * Performs a blocking HTTP GET and reduces its outcome to a body or an error, whether address
 * parsing, transport or status failed.
 */
#include "provider_sim/validation.hpp"

#include <httplib.h>

#include "common/https_server.hpp"

namespace provider_sim {

util::Result<std::string> FetchValidationFile(const std::string& domain, const std::string& file_path,
                                              const std::string& fetch_address) {
  std::string host = domain;
  int port = 80;
  if (!fetch_address.empty()) {
    auto address = sim::ParseListenAddress(fetch_address);
    if (!address) return std::unexpected(address.error());
    host = address->Host;
    port = address->Port;
  }
  httplib::Client client(host, port);
  client.set_follow_location(true);
  // Matters only after a redirect to https, as the first request is plain HTTP.
  client.enable_server_certificate_verification(false);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  // Both "a/b" and "/a/b" become "/a/b"; an empty path becomes "/".
  const std::string path = "/" + (file_path.starts_with("/") ? file_path.substr(1) : file_path);
  // Without this header the client would send the host it connects to, which differs under
  // `fetch_address`.
  auto res = client.Get(path, httplib::Headers{{"Host", domain}});
  if (!res) return util::Fail("GET http://" + domain + path + " failed: " + httplib::to_string(res.error()));
  if (res->status != 200) return util::Fail("GET http://" + domain + path + " answered " + std::to_string(res->status));
  return res->body;
}

}  // namespace provider_sim

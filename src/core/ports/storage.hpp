/*
 * Keeps three strings between runs, the panel credentials, the vendor credentials and the vendor
 * URL. ConnectionService opens the storage before it reads the credentials and closes it last,
 * once both sides have been told to disconnect.
 */
#pragma once

#include <string>

#include "util/err.hpp"

namespace core::ports {

// The agent's persisted credentials and provider URL.
class Storage {
 public:
  virtual ~Storage() = default;

  virtual util::Status Close() = 0;
  virtual util::Status Destroy() = 0;
  virtual util::Result<std::string> GetControlPanelCredentials() = 0;
  virtual util::Result<std::string> GetVendorCredentials() = 0;
  virtual util::Result<std::string> GetVendorUrl() = 0;
  virtual util::Status Open() = 0;
  virtual util::Status StorePanelCredentials(const std::string& credentials) = 0;
  virtual util::Status StoreVendorCredentials(const std::string& credentials) = 0;
  virtual util::Status StoreVendorUrl(const std::string& url) = 0;
};

}  // namespace core::ports

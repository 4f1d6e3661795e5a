/*
 * Turns a list of certificate records into one string ready for output; callers get a presenter
 * from the factory by name and so need not know its class.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/models/certificate.hpp"
#include "util/err.hpp"

namespace core::ports {

class CertificatePresenter {
 public:
  virtual ~CertificatePresenter() = default;

  virtual util::Result<std::string> Present(const std::vector<models::TheCertificate>& certificates) = 0;
};

class CertificatePresenterFactory {
 public:
  virtual ~CertificatePresenterFactory() = default;

  virtual std::shared_ptr<CertificatePresenter> CreatePresenter(const std::string& name) = 0;
};

}  // namespace core::ports

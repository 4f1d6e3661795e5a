#pragma once

#include <string>
#include <vector>

#include "core/ports/presenter.hpp"

namespace adapters::certificate_presenter {

// The report as one compact, HTML-safe JSON array; a list with no records is "null".
class InlineJSONPresenter : public core::ports::CertificatePresenter {
 public:
  util::Result<std::string> Present(const std::vector<core::models::TheCertificate>& certificates) override;
};

}  // namespace adapters::certificate_presenter

#pragma once

#include <memory>

#include "core/ports/presenter.hpp"

namespace adapters::certificate_presenter {

// Creates the process-wide presenter factory; start-up calls it once.
void InitFactory();
// The process-wide presenter factory. Whatever name it is given, it makes the JSON presenter.
std::shared_ptr<core::ports::CertificatePresenterFactory> Factory();

}  // namespace adapters::certificate_presenter

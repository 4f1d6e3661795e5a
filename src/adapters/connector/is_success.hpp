#pragma once

#include <memory>

#include "util/err.hpp"

namespace core::ports {
class Response;
}

namespace adapters::connector {

// The one success rule of every HTTPS exchange: a failed exchange is wrapped as
// "request execution failed: " plus its cause, a reply judged an error gives "request failed: "
// and its trimmed body, clipped to a bounded prefix.
util::Status IsSuccess(const util::Result<std::shared_ptr<core::ports::Response>>& outcome);

}  // namespace adapters::connector

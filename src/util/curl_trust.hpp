#pragma once

#include <curl/curl.h>

namespace util {

// libcurl keeps its built-in trust store and ignores SSL_CERT_FILE / SSL_CERT_DIR; honouring
// them lets an operator (or a test) pick the trust roots the way other native tools allow.
void UseTrustRootsFromEnvironment(CURL* handle);

}  // namespace util

#pragma once

#include <string>
#include <string_view>

namespace adapters::connector {

inline constexpr const char* kMasked = "[masked]";

// The reply body as it may appear in a log line: credentials and key material replaced by
// kMasked. In JSON, values of members named like credentials (token, password, secret, key,
// ...) and texts holding a private key, plain or Base64-encoded, are masked; in any other
// text, private-key blocks are. JSON nested too deeply to read is masked whole. A body with
// nothing to mask comes back unchanged.
std::string MaskSecrets(std::string_view body);

}  // namespace adapters::connector

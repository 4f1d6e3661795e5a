#pragma once

// The one place that decides what of a text may reach a log line: credentials and private
// keys are replaced by kMasked wherever they could enter one.

#include <string>
#include <string_view>
#include <vector>

namespace util {

inline constexpr std::string_view kMasked = "[masked]";

// The body of every PEM block whose label names a private key, plain or encrypted; the
// labels stay so that a reader sees what was there. A key block whose end marker is missing
// is masked to the end of the text.
std::string MaskPrivateKeyBlocks(std::string_view text);

// A reply body as it may appear in a log line. In JSON, values of members named like
// credentials (token, password, secret, key, ...) and texts holding a private key, plain or
// Base64-encoded, are masked; in any other text, private-key blocks are. JSON nested too
// deeply to read is masked whole; an object or array that goes wrong is kept up to its last
// value read whole and masked from there. The rest of the body stays as it came, byte for byte.
std::string MaskSecrets(std::string_view body);

// The body as a log line shows it: masked as above, then clipped to kBodyShownLimit with the
// body's own size. JSON is read only as far as it is shown: a reply whose text breaks off or
// goes wrong past that point is still masked as JSON.
std::string MaskAndClip(std::string_view body);

// Every http:// or https:// URL in `text` with its query and fragment replaced by kMasked: a
// query may carry a key.
std::string MaskUrlQueries(std::string_view text);

// Command arguments of the form name=value whose name is named like a credential (an install
// call's "key=...") keep only their name.
std::vector<std::string> MaskCredentialArguments(std::vector<std::string> args);

}  // namespace util

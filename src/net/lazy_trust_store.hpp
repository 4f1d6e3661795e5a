#pragma once

#include <openssl/types.h>

#include <string>

namespace net {

// Adds the certificates of the PEM bundle `file` to `store` the way X509_STORE_load_file()
// does (the same files fail, the same certificates are trusted), but decodes each only when a
// verification first asks for its subject: decoding a certificate's key is what costs, and a
// run needs one or two of a system's hundred-odd roots. Lookups may run on several threads.
// One difference: a certificate whose outline is sound but one of whose fields the library
// cannot decode is left out when asked for, where the library refuses the whole file.
bool LoadBundleLazily(X509_STORE* store, const std::string& file);

}  // namespace net

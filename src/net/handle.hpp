#pragma once

#include <memory>

namespace net {

// Frees a C library's object with the library's own function. Where that function is a
// macro (OPENSSL_free, sk_*_pop_free), wrap it in a plain function first.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* object) const {
    Free(object);
  }
};

// Sole owner of a C handle: Owned<CURL, curl_easy_cleanup>, Owned<X509, X509_free>.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace net

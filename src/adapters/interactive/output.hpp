#pragma once

#include <cstdio>
#include <string_view>

namespace adapters::interactive {

// Console output never fails the caller: a write error is dropped.
inline void WriteOut(std::FILE* out, std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace adapters::interactive

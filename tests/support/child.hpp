#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// Runs `body` in a forked child and returns what it returned: empty text for success, else
// what went wrong. A child that dies before it answers says so.
std::string InChild(const std::function<std::string()>& body);

// As InChild, in a private mount namespace where `dir` is a file system of `bytes` bytes, so
// that a full disk can be had without touching the machine. Nothing when the process cannot
// mount (not root): the caller skips.
std::optional<std::string> InSmallFileSystem(const std::string& dir, std::size_t bytes,
                                             const std::function<std::string()>& body);

// Fills the file system that holds `dir` to its last byte with a file named "filler".
void FillUp(const std::string& dir);

}  // namespace testing_support

#pragma once

namespace util {

// Yes exactly when standard input and standard output are both terminals; asked afresh
// on every call.
bool IsInteractiveTerminal();

}  // namespace util

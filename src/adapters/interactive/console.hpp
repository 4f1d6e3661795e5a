#pragma once

#include <memory>

#include "core/ports/interactive.hpp"

namespace adapters::interactive {

// Picks the console for a command: the terminal console when standard input and output are
// both terminals, otherwise the silent one.
class Factory {
 public:
  std::shared_ptr<core::ports::Interactive> New() const;
};

// The process-wide factory and silent console; created by InitInteractive at start-up.
extern std::shared_ptr<core::ports::Interactive> NoInteractive;
extern std::unique_ptr<const Factory> DefaultFactory;
void InitInteractive();

}  // namespace adapters::interactive

#pragma once

#include <utility>

#include "core/ports/control_panel_detection.hpp"

namespace fakes {

// A detector with a set answer that counts how often it was asked.
class ScriptedDetector : public core::ports::ControlPanelDetector {
 public:
  explicit ScriptedDetector(core::ports::Detection answer) : answer(std::move(answer)) {}
  core::ports::Detection Detect() override {
    ++asked;
    return answer;
  }
  core::ports::Detection answer;
  int asked = 0;
};

}  // namespace fakes

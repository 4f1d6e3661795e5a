#pragma once

#include "adapters/control_panel/cpanel/uapi/api_factory.hpp"

namespace adapters::control_panel::cpanel {

// Creates the process-wide transport factory and registers cPanel's detector and constructor with the control-panel
// registry. Start-up calls it once, after InitRegistry.
void InitCPanel();

}  // namespace adapters::control_panel::cpanel

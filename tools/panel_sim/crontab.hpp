#pragma once

// The account's real crontab, read and replaced through the crontab program. The program is
// "crontab" from the search path unless PANEL_SIM_CRONTAB names another; run as root the
// stand-in edits the account user's table (-u), as the account user its own.

#include <string>
#include <vector>

#include "panel_sim/account.hpp"

namespace panel_sim {

// The table's lines in order; an account without a table has none.
util::Result<std::vector<std::string>> ReadCrontab(const Account& account);
util::Status WriteCrontab(const Account& account, const std::vector<std::string>& lines);

}  // namespace panel_sim

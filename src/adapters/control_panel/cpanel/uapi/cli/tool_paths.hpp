#pragma once

#include <span>
#include <string>
#include <string_view>

namespace adapters::control_panel::cpanel::uapi::cli {

// Where cPanel's command-line tools are looked for, in order. cPanel installs them under
// /usr/local/cpanel/bin and links them into /usr/bin; CloudLinux's cage may hide the links, and
// cPanel's pages tell CloudLinux users to call the full path
// (https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-modules-cron/cpanel-api-2-functions-cron-fetchcron).
inline constexpr std::string_view kToolDirectories[] = {"/usr/bin", "/usr/local/cpanel/bin"};

// The first executable `name` in `directories`; the first directory's path when there is
// none, so that a failing call names the usual place.
std::string FindTool(std::string_view name, std::span<const std::string_view> directories = kToolDirectories);

}  // namespace adapters::control_panel::cpanel::uapi::cli

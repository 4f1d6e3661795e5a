/*
 * Writes a Perl script that plays both tools, and reads back what its runs recorded. Each run
 * leaves one numbered file of decoded arguments in the directory, looks there for a payload named
 * after its module and function, and prints the envelope. That directory is all that the test and
 * the script processes share.
 */
#include "adapters/control_panel/cpanel/uapi/cli/decoding_tool.hpp"

#include <sys/stat.h>

#include <filesystem>

namespace testing_support {
namespace {

// "+" is translated before %XX, so "%2B" ends as a plus and not a space. Assigning to $_ changes
// @pairs itself, which is why the log holds decoded pairs. The next number is the count of call
// files plus one, so runs must not overlap.
constexpr const char* kScript = R"pl(#!/usr/bin/perl
use strict;
use warnings;
my $dir = '@DIR@';
my ($tool) = $0 =~ m{([^/]+)$};
my ($module, $function, @pairs) = grep { $_ ne '--output=json' } @ARGV;
my %value;
for (@pairs) {
  my ($name, $v) = /^([^=]*)=(.*)$/s ? ($1, $2) : ($_, '');
  $v =~ tr/+/ /;
  $v =~ s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge;
  $_ = "$name=$v";
  $value{$name} = $v;
}
opendir(my $dh, $dir) or die;
my $n = 1 + grep { /^call\./ } readdir($dh);
open(my $log, '>:raw', "$dir/call.$n") or die;
print $log join("\0", $tool, $module, $function, @pairs), "\0";
close $log;

my $data = 'null';
if (open(my $answer, '<:raw', "$dir/$module.$function")) {
  local $/;
  $data = <$answer>;
}
if ("$module.$function" eq 'Fileman.save_file_content') {
  open(my $out, '>:raw', "$value{dir}/$value{file}") or die "cannot write: $!";
  print $out $value{content};
  close $out;
}
print $tool eq 'cpapi2' ? qq({"cpanelresult":{"event":{"result":1},"data":$data}})
                        : qq({"apiversion":3,"result":{"status":1,"data":$data}});
)pl";

}  // namespace

DecodingTool::DecodingTool() {
  std::string script = kScript;
  // The path lands inside a single-quoted Perl string, so it must not contain a quote.
  script.replace(script.find("@DIR@"), 5, dir_.path());
  for (const char* tool : {"uapi", "cpapi2"}) {
    WriteFile(dir_ / tool, script);
    ::chmod((dir_ / tool).c_str(), 0755);
  }
}

void DecodingTool::Answer(const std::string& call, const std::string& payload) const {
  WriteFile(dir_ / call, payload);
}

std::vector<std::vector<std::string>> DecodingTool::Calls() const {
  std::vector<std::vector<std::string>> calls;
  // Stops at the first missing number, so it relies on the script numbering from 1 without gaps.
  for (int n = 1; std::filesystem::exists(dir_ / ("call." + std::to_string(n))); ++n) {
    const std::string recorded = ReadFile(dir_ / ("call." + std::to_string(n)));
    std::vector<std::string> args;
    // Every argument ends with a NUL, the last one too, so empty arguments are kept: "a\0\0" gives
    // "a" and "".
    for (std::size_t start = 0, end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1) {
      args.push_back(recorded.substr(start, end - start));
    }
    calls.push_back(std::move(args));
  }
  return calls;
}

}  // namespace testing_support

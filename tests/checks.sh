# Small checks for the shell tests that end in one summary line; sourced.
# shellcheck shell=bash

passed=0 failed=0
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
contains() { grep -qF -- "$2" "$1"; }
has_line() { grep -qxF -- "$2" "$1"; }
equals() { [[ "$(cat "$1")" == "$2" ]] || { echo "--- $1:"; cat "$1"; echo "--- expected:"; echo "$2"; return 1; }; }
finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}

#!/usr/bin/env bash
# Against the machine's real Debian archive: with a library's lowest accepted version raised
# above anything published, the release build stops before it fetches or builds anything (the
# libraries before it too), with a message that names the library, the lowest version and the
# archive's newest.
set -uo pipefail
export LC_ALL=C
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../checks.sh
source "$tests_dir/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp -a "$tests_dir/../scripts/release" "$work/scripts/"
sed -i 's/^  "curl [^ ]* curl"$/  "curl 99:1.0-1 curl"/' "$work/scripts/release/pins"
check "the pin is raised in the copy" grep -qx '  "curl 99:1.0-1 curl"' "$work/scripts/release/pins"

KEELCERT_RELEASE_CACHE="$work/cache" "$work/scripts/release/fetch-sources" >"$work/out" 2>"$work/err"
check "status 1" test $? -eq 1
check "the message names the library, the archive's newest and the lowest accepted" \
  grep -qxE "release: curl: the archive's newest version is 7\.88\.1-[^ ]+, below the lowest accepted 99:1\.0-1" "$work/err"
check "nothing fetched, not even the libraries before it" bash -c "! grep 'fetching source' '$work/err'"
check "no list of sources for a build" test ! -s "$work/out"
finish

#!/usr/bin/env bash
# The version the release takes of each source package: the newest across the indexes in
# Debian's order (revisions by number, ~ before anything), never one below the lowest
# accepted, and an error naming both when the archive has less.
set -uo pipefail
export LC_ALL=C
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../checks.sh
source "$tests_dir/checks.sh"
newest_version="$tests_dir/../scripts/release/newest-version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A point release, its updates and the security archive; the last compressed, as apt keeps it.
cat >"$work/bookworm_Sources" <<'EOF_INDEX'
Package: curl
Binary: curl, libcurl4
Version: 7.88.1-10+deb12u15

Package: curl-extras
Version: 9.9-1

Package: openssl
Binary: openssl, libssl3
Version: 3.0.20-1~deb12u1
EOF_INDEX
printf 'Package: openssl\nVersion: 3.0.17-1~deb12u2\n' >"$work/bookworm-updates_Sources"
printf 'Package: curl\nVersion: 7.88.1-10+deb12u5\n\nPackage: openssl\nVersion: 3.0.20-1~deb12u2\n' |
  xz >"$work/bookworm-security_Sources.xz"
indexes=("$work/bookworm_Sources" "$work/bookworm-updates_Sources" "$work/bookworm-security_Sources.xz")

# package | lowest accepted | versions left out | status | output, or the message
cases=(
  "curl|7.88.1-10+deb12u5||0|7.88.1-10+deb12u15"
  "curl|7.88.1-10+deb12u15||0|7.88.1-10+deb12u15"
  "openssl|3.0.11-1~deb12u2||0|3.0.20-1~deb12u2"
  "openssl|3.0.11-1~deb12u2|3.0.20-1~deb12u2 3.0.20-1|0|3.0.20-1~deb12u1"
  "openssl|3.0.20-1||1|release: openssl: the archive's newest version is 3.0.20-1~deb12u2, below the lowest accepted 3.0.20-1"
  "openssl|3.0.22-1~deb12u2||1|release: openssl: the archive's newest version is 3.0.20-1~deb12u2, below the lowest accepted 3.0.22-1~deb12u2"
  "openssl|3.0.20-1~deb12u2|3.0.20-1~deb12u2|1|release: openssl: the archive's newest version is 3.0.20-1~deb12u1, below the lowest accepted 3.0.20-1~deb12u2"
  "libssl3|3.0.0||1|release: libssl3: no version in the archive's source indexes"
)
for case in "${cases[@]}"; do
  IFS='|' read -r package lowest left_out status expected <<<"$case"
  options=()
  for version in $left_out; do options+=(--except "$version"); done
  "$newest_version" "${options[@]}" "$package" "$lowest" "${indexes[@]}" >"$work/out" 2>&1
  check "$package from $lowest without ($left_out): status $status" test $? -eq "$status"
  check "$package from $lowest without ($left_out): $expected" equals "$work/out" "$expected"
done

"$newest_version" openssl 3.0.0 "$work/bookworm_Sources" "$work/missing_Sources" >"$work/out" 2>&1
check "an unreadable index is an error, not fewer versions" test $? -ne 0
finish

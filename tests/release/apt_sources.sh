#!/usr/bin/env bash
# The release's deb-src entries as read from an apt configuration in both formats: only the
# wanted suites with component main, URIs and signing keys as configured (an inline key block
# too), nothing from third-party or disabled entries, and an error for a suite with no entry.
set -uo pipefail
export LC_ALL=C
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../checks.sh
source "$tests_dir/checks.sh"
apt_sources="$tests_dir/../scripts/release/apt-sources"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
etc="$work/etc/apt"
mkdir -p "$etc/apt.conf.d" "$etc/sources.list.d"
echo "Dir::Etc \"$etc/\";" >"$work/apt.conf"
export APT_CONFIG="$work/apt.conf"

cat >"$etc/sources.list.d/debian.sources" <<'EOF'
Types: deb
URIs: http://mirror.test/debian
Suites: bookworm bookworm-updates bookworm-backports
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

# security, through the same mirror
Types: deb deb-src
URIs: http://mirror.test/debian-security
  http://fallback.test/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
Enabled: no
URIs: http://old.test/debian
Suites: bookworm
Components: main
EOF
cat >"$etc/sources.list.d/vendor.sources" <<'EOF'
Types: deb
URIs: https://vendor.test/node
Suites: nodistro
Components: main
EOF
cat >"$etc/sources.list" <<'EOF'
# the same archive twice, as binary and source lines
deb [ arch=amd64 signed-by=/etc/apt/keyrings/local.gpg ] http://proxy.test:3142/debian bookworm main # via the proxy
deb-src [arch=amd64 signed-by=/etc/apt/keyrings/local.gpg] http://proxy.test:3142/debian bookworm main
deb http://proxy.test:3142/debian bookworm contrib non-free
deb https://cloud.test/apt cloud-sdk-bookworm main
EOF
echo "deb http://ignored.test/debian bookworm-security main" >"$etc/sources.list.d/extra.list.disabled"

expected='Types: deb-src
URIs: http://proxy.test:3142/debian
Suites: bookworm
Components: main
Signed-By: /etc/apt/keyrings/local.gpg

Types: deb-src
URIs: http://mirror.test/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.test/debian-security http://fallback.test/debian-security
Suites: bookworm-security
Components: main
Signed-By: 
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----'
"$apt_sources" bookworm bookworm-updates bookworm-security >"$work/out" 2>"$work/err"
check "all three suites: status 0" test $? -eq 0
check "all three suites: the Debian entries only, as deb-src" equals "$work/out" "$expected"
# What apt itself would fetch for them: every suite's source index from the configured URIs.
mkdir -p "$work/parts" "$work/lists/partial"
cp "$work/out" "$work/parts/release.sources"
apt-get -o Dir::Etc::SourceParts="$work/parts" -o Dir::Etc::SourceList="$work/parts/none.list" \
  -o Dir::State::Lists="$work/lists" --print-uris update 2>&1 | grep -o "^'[^']*/Sources.xz'" | sort >"$work/uris"
check "apt reads them as the source indexes of the wanted suites" equals "$work/uris" \
"'http://fallback.test/debian-security/dists/bookworm-security/main/source/Sources.xz'
'http://mirror.test/debian-security/dists/bookworm-security/main/source/Sources.xz'
'http://mirror.test/debian/dists/bookworm-updates/main/source/Sources.xz'
'http://mirror.test/debian/dists/bookworm/main/source/Sources.xz'
'http://proxy.test:3142/debian/dists/bookworm/main/source/Sources.xz'"

"$apt_sources" bookworm trixie trixie-security >"$work/out" 2>"$work/err"
check "a suite without an entry: status 1" test $? -eq 1
check "a suite without an entry: named" contains "$work/err" "apt has no entry (deb or deb-src, component main) for: trixie trixie-security"
finish

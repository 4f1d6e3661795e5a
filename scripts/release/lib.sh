# Shared by the release scripts: the pins, the cache location and its keys.
# shellcheck shell=bash

release_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$release_dir/../.." && pwd)
# shellcheck source=pins
source "$release_dir/pins"

# Outside the checkout, so a clean tree or a second worktree reuses the built libraries.
if [[ -n "${KEELCERT_RELEASE_CACHE:-}" ]]; then
  cache_dir=$KEELCERT_RELEASE_CACHE
elif [[ $EUID -eq 0 ]]; then
  cache_dir=/var/cache/keelcert-release
else
  cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/keelcert-release
fi
mkdir -p "$cache_dir"

zig_dir="$cache_dir/zig-$ZIG_VERSION"
# zig's own cache of the compiled musl and libc++; it depends on the zig version only.
export ZIG_GLOBAL_CACHE_DIR="$zig_dir/cache"
export ZIG_LOCAL_CACHE_DIR="$zig_dir/cache"

# The sysroot is keyed by what decides its content: the pins, the toolchain and its wrappers,
# the script that builds it, and the source files of each package (from fetch-sources' list).
sysroot_key() {  # sysroot_key SOURCES_LIST
  {
    cat "$release_dir/pins" "$release_dir/fetch-zig" "$release_dir/build-sysroot" "$repo_dir/cmake/zig-musl.cmake"
    while read -r _ _ _ dir _; do cat "$dir/SHA256SUMS"; done <"$1"
  } | sha256sum | cut -c1-16
}
sysroot_dir() { echo "$cache_dir/sysroot-$(sysroot_key "$1")"; }

say() { echo "release: $*" >&2; }
die() { say "$*"; exit 1; }

# Seconds since the script started, for the timing lines.
elapsed() { echo "$((SECONDS))s"; }

#!/usr/bin/env bash
# The release file as a hosting company deploys it: fully static, and run by an account user
# in a root that holds nothing but the file, /etc/passwd and /tmp, it answers as the dynamic
# build does on this machine (same output, exit status and files made).
# Usage: release_file.sh RELEASE_FILE DYNAMIC_AGENT
set -uo pipefail

release=$1 dynamic=$2
source "$(dirname "$0")/lib.sh" "$@"
mount --make-rprivate /
ip link set lo up

check "no dynamic section" bash -c "readelf -d '$release' | grep -qx 'There is no dynamic section in this file.'"
check "no program interpreter" bash -c "! readelf -l '$release' | grep -q INTERP"
# shellcheck disable=SC2016 # expanded by the inner shell
check "the linked allocator replaces musl's and returns freed memory at once" \
  bash -c 'MIMALLOC_VERBOSE=1 "$0" --version 2>&1 | grep -cxE "mimalloc: option .(verbose.: 1|decommit_delay.: 0)" |
    grep -qx 2' "$release"

user=kcagent uid=4242 stranger=4343
mkdir -p "$work/out"

# world NAME: a /tmp with the account's home and an /etc/passwd that knows the account only
world() {
  mkdir -p "$work/$1/etc" "$work/$1/tmp/home"
  chmod 1777 "$work/$1/tmp"
  chown "$uid:$uid" "$work/$1/tmp/home"
  printf 'root:x:0:0:root:/root:/bin/sh\n%s:x:%d:%d::%s:/bin/sh\n' "$user" "$uid" "$uid" "$2" >"$work/$1/etc/passwd"
}
world static /tmp/home
cp "$release" "$work/static/keelcert-agent"
world dynamic "$work/dynamic/tmp/home"
mount --bind "$work/dynamic/etc/passwd" /etc/passwd

# The static file inside its root (perl, because chroot(1) cannot also change directory) and
# the dynamic build on this machine; both as UID from DIR with only the variables in $env_vars.
# shellcheck disable=SC2016 # perl code, expanded by perl
in_root() {  # in_root UID DIR ARGS...
  local id=$1 dir=$2; shift 2
  env -i "${env_vars[@]}" perl -MPOSIX -e '($root, $dir, $id, @cmd) = @ARGV;
    chroot($root) && chdir($dir) or die "$!\n"; $) = "$id $id"; setgid($id); setuid($id) or die "$!\n";
    exec { $cmd[0] } @cmd or die "$!\n"' "$work/static" "$dir" "$id" /keelcert-agent "$@"
}
on_host() {  # on_host UID DIR ARGS...
  local id=$1 dir=$2; shift 2
  (cd "$dir" && env -i "${env_vars[@]}" setpriv --reuid="$id" --regid="$id" --clear-groups "$dynamic" "$@")
}

# compare NAME UID HOME ARGS...: both builds from their /tmp, with HOME below it unless empty;
# output, status and the files made below /tmp must agree.
compare() {
  local name=$1 id=$2 home=$3; shift 3
  local build run top
  for build in static dynamic; do
    if [[ $build == static ]]; then run=in_root top=/tmp; else run=on_host top="$work/dynamic/tmp"; fi
    env_vars=(PATH=/usr/bin:/bin)
    [[ -z "$home" ]] || env_vars+=(HOME="$top/$home")
    rm -rf "$work/$build/tmp/home/.keelcert-agent" "$work/$build/tmp/.keelcert-agent"
    [[ -z "$home" ]] || rm -rf "${work:?}/$build/tmp/$home"
    "$run" "$id" "$top" "$@" </dev/null >"$work/out/$name.$build" 2>&1
    echo "status $?" >>"$work/out/$name.$build"
    (cd "$work/$build/tmp" && find . -mindepth 1 -printf '%P %m\n' | sort) >>"$work/out/$name.$build"
    sed -i "s|$top|/tmp|g" "$work/out/$name.$build"
  done
  check "$name: as the dynamic build" diff "$work/out/$name.dynamic" "$work/out/$name.static"
}

compare version "$uid" "" --version
# The version in the file's name, which comes from the same CMake project as the binary's.
version=$(basename "$release" -linux-x86_64)
check "version: the version line" has_line "$work/out/version.static" "manager version ${version#keelcert-agent-}"
check "version: status 0" has_line "$work/out/version.static" "status 0"
check "version: the credential file made in the home from /etc/passwd" \
  has_line "$work/out/version.static" "home/.keelcert-agent/manager.json 600"
compare info "$uid" "" info
check "info: status 0" has_line "$work/out/info.static" "status 0"
compare inspect "$uid" "" inspect-panel
check "inspect-panel without a panel: status 1" has_line "$work/out/inspect.static" "status 1"
# An account missing from /etc/passwd: without HOME start-up ends silently, with it the run goes on.
compare stranger "$stranger" "" --version
check "unknown user without HOME: status 1" has_line "$work/out/stranger.static" "status 1"
compare stranger-home "$stranger" elsewhere info
check "unknown user with HOME: status 0" has_line "$work/out/stranger-home.static" "status 0"
finish

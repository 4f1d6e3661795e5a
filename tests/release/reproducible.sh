#!/usr/bin/env bash
# The release file depends on neither where nor when it is built: the agent built again from a
# copy of the tree in another directory, into another build directory, later and with the same
# cached sysroot, gives the same file and the same bill of materials.
# Usage: reproducible.sh RELEASE_FILE (as built by make release)
set -euo pipefail

release=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
name=$(basename "$release")
version=${name#keelcert-agent-}
version=${version%-linux-x86_64}
work=$(mktemp -d /tmp/keelcert-reproduce.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The tree as it is, without what git ignores (the build directories, dist/).
mkdir "$work/elsewhere"
(cd "$repo" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -C "$work/elsewhere" -xf -
RELEASE_BUILD_DIR="$work/another-build" "$work/elsewhere/scripts/release/build" "$version"

dist=$(dirname "$release")
status=0
for file in "$name" "$name.cdx.json"; do
  first=$(sha256sum <"$dist/$file" | cut -d' ' -f1)
  second=$(sha256sum <"$work/elsewhere/dist/$file" | cut -d' ' -f1)
  echo "$file: $first, built again elsewhere $second"
  [[ "$first" == "$second" ]] || { echo "FAILED: $file differs between the two builds"; status=1; }
done
exit "$status"

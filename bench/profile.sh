#!/usr/bin/env bash
# Where an idle hourly run spends its instructions and memory: one world of N domains as the
# bench builds it, settled, then one run on each transport under callgrind (instruction counts,
# repeatable whatever else the machine does) and one under massif (heap peak). Writes the
# summaries and the raw outputs to OUT_DIR. Needs root, like the bench, and valgrind.
# Usage: profile.sh AGENT PANEL_SIM PROVIDER_SIM OUT_DIR [N, default 300]
set -uo pipefail

agent_bin=$1 panel_sim=$2 provider_sim=$3 out_dir=$4 n=${5:-300}
bench_dir=$(cd "$(dirname "$0")" && pwd)
source "$bench_dir/../tests/e2e/lib.sh" "$@"
source "$bench_dir/world.sh"
enter_sandbox "$panel_sim"
mkdir -p "$out_dir"

build_world "$n" || { echo "profile: the world of $n domains did not come up"; exit 1; }
register_agent || { echo "profile: registration failed"; exit 1; }
settle_world "$n" || { echo "profile: the world never reached an idle state"; exit 1; }
for transport in web cli; do
  as_user valgrind --tool=callgrind --callgrind-out-file="$res/callgrind.$transport" $(agent_args "$transport")
  as_user valgrind --tool=massif --massif-out-file="$res/massif.$transport" $(agent_args "$transport")
  cp "$res/callgrind.$transport" "$res/massif.$transport" "$out_dir/"
  callgrind_annotate --inclusive=yes "$res/callgrind.$transport" 2>/dev/null | head -120 >"$out_dir/inclusive.$transport.txt"
  callgrind_annotate "$res/callgrind.$transport" 2>/dev/null | head -80 >"$out_dir/self.$transport.txt"
  ms_print "$res/massif.$transport" >"$out_dir/massif.$transport.txt"
  echo "profile: N=$n $transport done"
done
cp "$res/agent.out" "$out_dir/agent.out"

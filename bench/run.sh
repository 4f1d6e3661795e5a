#!/usr/bin/env bash
# Measures the agent against the stand-ins in private namespaces: idle hourly runs at each size on
# the panel's web and command-line transports, first runs (every domain needs a certificate) at
# the smaller sizes, and start-up against /bin/true. Prints one table and writes it to
# bench/results/<date>.txt (ignored by git).
# Usage: run.sh AGENT PANEL_SIM PROVIDER_SIM MEASURE [RELEASE_FILE]
# With RELEASE_FILE, the idle runs are repeated with it in place of the build.
# BENCH_SIZES (default "10 100 1000"), BENCH_FIRST_SIZES ("10 100") and BENCH_RUNS (timed idle
# runs per transport and size, default 3) narrow a run; BENCH_PAST_ORDERS (default 100000, 0 for
# none) is the length of the provider's list in the last world, of 10 domains.
set -uo pipefail

agent_bin=$1 panel_sim=$2 provider_sim=$3 measure=$4 release_file=${5:-}
bench_dir=$(cd "$(dirname "$0")" && pwd)
source "$bench_dir/../tests/e2e/lib.sh" "$@"
source "$bench_dir/world.sh"
source "$bench_dir/figures.sh"
enter_sandbox "$panel_sim"

sizes=${BENCH_SIZES:-10 100 1000}
first_sizes=${BENCH_FIRST_SIZES-10 100}
timed_runs=${BENCH_RUNS:-3}
long_list=${BENCH_PAST_ORDERS:-100000}
table="$work/table"
: >"$table"

started=$(date +%s)
for n in $sizes; do
  build_world "$n" || { echo "bench: the world of $n domains did not come up"; exit 1; }
  if [[ " $first_sizes " == *" $n "* ]]; then
    measure_runs "$n" first register 1 "${register_args[@]}"
    echo "bench: N=$n first run done ($(($(date +%s) - started)) s)"
  fi
  register_agent || { echo "bench: N=$n registration failed"; exit 1; }
  settle_world "$n" || { echo "bench: N=$n never reached an idle state"; exit 1; }
  for transport in web cli; do
    measure_runs "$n" idle "$transport" "$timed_runs" $(agent_args "$transport")
    trace_run "$n" idle "$transport"
    echo "bench: N=$n idle $transport done ($(($(date +%s) - started)) s)"
  done
  # The same runs by the file that ships: no shared libraries to map, its own allocator.
  if [[ -n "$release_file" && -x "$release_file" ]]; then
    measure_release_runs "$n" web "$timed_runs"
    measure_release_runs "$n" cli "$timed_runs"
    echo "bench: N=$n idle runs of the release file done ($(($(date +%s) - started)) s)"
  fi
  stop_world
done
# A long-lived account: the provider lists many orders of domains the account no longer has, and
# the agent reads that whole list on every run.
if ((long_list > 0)); then
  past_orders=$long_list
  build_world 10 && register_agent && settle_world 10 || { echo "bench: the world with a long list did not settle"; exit 1; }
  measure_runs 10 "list$((long_list / 1000))k" web "$timed_runs" $(agent_args web)
  echo "bench: idle runs with $long_list orders listed done ($(($(date +%s) - started)) s)"
  stop_world
  past_orders=0
fi
startup_figures

mkdir -p "$bench_dir/results"
result="$bench_dir/results/$(date -u +%F).txt"
{
  echo "keelcert-agent bench, $(date -u '+%F %H:%M UTC'), $(nproc) cores, agent $("$agent_bin" --version 2>&1 | head -1)"
  echo "trust: SSL_CERT_FILE = the system CA bundle ($(grep -c 'BEGIN CERTIFICATE' /etc/ssl/certs/ca-certificates.crt) roots) + the provider's test root"
  echo "agent CPU and peak RSS: the agent process alone (ptrace exit stop), median of the timed runs;"
  echo "processes, threads, connections, bundle opens: one extra run under strace; handshakes, requests and"
  echo "service time: the stand-ins' own counters (CLI transport: the uapi/cpapi2 runs' own wall time)"
  echo "first run: the registration, which makes the first pass over every domain"
  echo
  print_table "$table"
} | tee "$result"

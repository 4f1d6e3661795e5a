# The bench's measurements and its table, sourced by run.sh. Table rows: scope, figure, value,
# goal, separated by tabs; the ratio is worked out when the table is printed.

declare -A smallest_cpu  # "KIND TRANSPORT" -> "N CPU" of the smallest size measured
row() { printf '%s\t%s\t%s\t%s\n' "$@" >>"$table"; }
median() { sort -n | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : 0}'; }
field() { grep -o "\"$2\":[0-9]*" "$1" | cut -d: -f2; }

# snapshot SERVER_PID STATS_FILE COPY: the server's counters as of now
snapshot() {
  local before
  before=$(field "$2" seq 2>/dev/null)
  kill -USR1 "$1"
  for _ in $(seq 100); do
    [[ "$(field "$2" seq 2>/dev/null)" != "${before:-}" ]] && cp "$2" "$3" && return 0
    sleep 0.05
  done
  echo "bench: no stats from $2" >&2
  return 1
}
delta() { echo $(($(field "$2" "$3") - $(field "$1" "$3"))); }  # delta BEFORE AFTER NAME

# measure_runs N KIND TRANSPORT COUNT AGENT_ARGS...: timed runs of the agent alone (no strace)
measure_runs() {
  local n=$1 kind=$2 transport=$3 count=$4 scope="N=$1 $2 $3" i
  shift 4
  : >"$res/samples"
  for ((i = 0; i < count; i++)); do
    snapshot "$provider_pid" "$res/provider.stats" "$res/provider.before"
    snapshot "$panel_pid" "$res/panel.stats" "$res/panel.before"
    : >"$res/times"
    chmod 666 "$res/times"  # the tools append as the user
    as_user "$measure" "$res/run" "$@"
    snapshot "$provider_pid" "$res/provider.stats" "$res/provider.after"
    snapshot "$panel_pid" "$res/panel.stats" "$res/panel.after"
    local tools_us panel_us provider_us
    tools_us=$(awk '{s += $1} END {print s + 0}' "$res/times")
    panel_us=$(delta "$res/panel.before" "$res/panel.after" service_us)
    provider_us=$(delta "$res/provider.before" "$res/provider.after" service_us)
    # wall cpu peak status service(µs)
    echo "$(cat "$res/run") $((tools_us + panel_us + provider_us))" >>"$res/samples"
  done
  local wall cpu peak service
  wall=$(awk '{print $1}' "$res/samples" | median)
  cpu=$(awk '{print $2}' "$res/samples" | median)
  peak=$(awk '{print $3}' "$res/samples" | median)
  service=$(awk '{print $5}' "$res/samples" | median)
  local idle=$([[ $kind == idle* ]] && echo 1)
  row "$scope" "exit status (every run)" "$(awk '{print $4}' "$res/samples" | sort -u | paste -sd,)" 0
  row "$scope" "wall, median of $count (ms)" "$(ms "$wall")" "${idle:+$(ms $((service * 12 / 10)))}"
  row "$scope" "stand-ins' service time (ms)" "$(ms "$service")" ""
  row "$scope" "agent CPU (ms)" "$(ms "$cpu")" ""
  row "$scope" "agent CPU per domain (ms)" "$(awk -v c="$cpu" -v n="$n" 'BEGIN {printf "%.3f", c / n / 1000}')" "${idle:+0.3}"
  # Start-up and the connections' set-up cost the same at every size: what a run costs beyond
  # them is the growth over the smallest size measured for the same kind of run.
  local same="$kind $transport"
  if [[ -z "${smallest_cpu[$same]:-}" ]]; then
    smallest_cpu[$same]="$n $cpu"
  else
    local base_n base_cpu
    read -r base_n base_cpu <<<"${smallest_cpu[$same]}"
    row "$scope" "agent CPU per domain beyond N=$base_n (ms)" \
      "$(awk -v c="$cpu" -v b="$base_cpu" -v n="$n" -v m="$base_n" 'BEGIN {printf "%.3f", (c - b) / (n - m) / 1000}')" \
      "${idle:+0.3}"
  fi
  row "$scope" "peak RSS (MB)" "$(awk -v k="$peak" 'BEGIN {printf "%.1f", k / 1024}')" "${idle:+10}"
  local side
  for side in provider panel; do
    [[ $side == panel && $transport == cli ]] && continue
    local full resumed
    full=$(delta "$res/$side.before" "$res/$side.after" handshakes_full)
    resumed=$(delta "$res/$side.before" "$res/$side.after" handshakes_resumed)
    row "$scope" "$side: TLS handshakes full" "$full" "${idle:+1}"
    row "$scope" "$side: TLS handshakes resumed" "$resumed" ""
    row "$scope" "$side: requests" "$(delta "$res/$side.before" "$res/$side.after" requests)" ""
  done
  [[ $transport == cli ]] && row "$scope" "panel: tool runs" "$(line_count "$res/times")" ""
}
ms() { awk -v us="$1" 'BEGIN {printf "%.1f", us / 1000}'; }

# trace_run N KIND TRANSPORT: one more run of the same state under strace, never timed. strace
# itself runs as root and starts the agent as the user, so that setgid programs such as crontab
# still work under it.
trace_run() {
  local n=$1 scope="N=$1 $2 $3" trace="$res/trace"
  as_root_with_agent_env strace -u "$user" -f -qq -o "$trace" -e trace=execve,clone,clone3,fork,vfork,connect,openat,close \
    $(agent_args "$3")
  # Processes the agent itself started (not the tools' own), and threads anywhere.
  local agent_pid spawned threads
  agent_pid=$(head -1 "$trace" | cut -d' ' -f1)
  spawned=$(grep -E "^$agent_pid +(clone|clone3|fork|vfork)\(" "$trace" | grep -vc 'CLONE_THREAD')
  threads=$(grep -E '^[0-9]+ +(clone|clone3)\(' "$trace" | grep -c 'CLONE_THREAD')
  # One port per connection: a second connect() on a socket that is already connected (the HTTP
  # library does that with a socket handed to it) makes none.
  local connects
  connects=$(awk '
    match($0, /^[0-9]+ +close\([0-9]+/) { split(substr($0, RSTART, RLENGTH), f, /[ (]+/); delete open[f[1] ":" f[3]] }
    match($0, /^[0-9]+ +connect\([0-9]+,/) && match($0, /_port=htons\([0-9]+\)/) {
      split($0, f, /[ (,]+/); key = f[1] ":" f[3]
      if (!(key in open)) { open[key] = 1; print substr($0, RSTART + 12, RLENGTH - 13) }
    }' "$trace")
  local port count
  # None over the web; over the tools, no more than the smallest size needed.
  local goal=0
  if [[ $3 == cli ]]; then
    cli_processes_base=${cli_processes_base:-$spawned}
    goal=$cli_processes_base
  fi
  row "$scope" "processes spawned" "$spawned" "$goal"
  row "$scope" "threads started" "$threads" 0
  for port in 8443 2083 80 443; do
    count=$(grep -cx "$port" <<<"$connects")
    case $port in
      8443) row "$scope" "TCP connections provider :8443" "$count" 1 ;;
      2083) [[ $3 == web ]] && row "$scope" "TCP connections panel :2083" "$count" 1 ;;
      *) row "$scope" "TCP connections web :$port" "$count" "" ;;
    esac
  done
  row "$scope" "TCP connections elsewhere" "$(grep -cvxE '8443|2083|80|443|' <<<"$connects")" 0
  row "$scope" "CA-bundle loads" "$(grep 'openat(' "$trace" | grep -E 'ca-bundle.pem|ca-certificates.crt' | grep -vc '= -1')" 1
}
startup_figures() {
  local true_us agent_us release_us
  true_us=$("$measure" --repeat 200 /bin/true | cut -d' ' -f1)
  agent_us=$("$measure" --repeat 200 "$agent_bin" --version | cut -d' ' -f1)
  row "start-up" "/bin/true, median of 200 (ms)" "$(ms "$true_us")" ""
  row "start-up" "--version, build, median of 200 (ms)" "$(ms "$agent_us")" "$(ms $((true_us * 2)))"
  if [[ -n "$release_file" && -x "$release_file" ]]; then
    release_us=$("$measure" --repeat 200 "$release_file" --version | cut -d' ' -f1)
    row "start-up" "--version, release file, median of 200 (ms)" "$(ms "$release_us")" "$(ms $((true_us * 2)))"
  else
    row "start-up" "--version, release file" "not built" ""
  fi
}

print_table() {  # print_table FILE
  awk -F'\t' '
    BEGIN { printf "%-18s %-46s %12s %12s %8s\n", "scope", "figure", "value", "goal", "ratio" }
    $1 != last { print ""; last = $1 }
    {
      ratio = "-"
      if ($4 != "" && $4 + 0 > 0 && $3 ~ /^[0-9.]+$/) ratio = sprintf("%.2f", $3 / $4)
      printf "%-18s %-46s %12s %12s %8s\n", $1, $2, $3, ($4 == "" ? "-" : $4), ratio
    }' "$1"
}

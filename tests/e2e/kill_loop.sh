#!/usr/bin/env bash
# Certificate runs killed at random moments (SIGKILL: the OOM killer, a reboot), then one run
# left alone: every site's .htaccess and the credential file must be the old or the new file
# byte for byte after each kill, and the run after them completes and leaves no temporary file.
# Usage: kill_loop.sh AGENT PANEL_SIM PROVIDER_SIM  (KILL_RUNS sets the number of kills, 50)
set -uo pipefail

agent_bin=$1 panel_sim=$2 provider_sim=$3
source "$(dirname "$0")/lib.sh" "$@"
enter_sandbox "$panel_sim"
source "$(dirname "$0")/world.sh"

kills=${KILL_RUNS:-50}
# The sites' own rules: a rule that guards a file the web server must never hand out.
for d in "${domains[@]}"; do
  printf '<Files "config.php">\n  Require all denied\n</Files>\n' >"${docroot[$d]}/.htaccess"
  echo "secret of $d" >"${docroot[$d]}/config.php"
  cp "${docroot[$d]}/.htaccess" "$work/old-$d"
done
chown -R "$uid:$uid" "$home"

as_user register register --token "$registration_token" --url "$provider_url"
runs=1
until all_installed || [[ $runs -ge 6 ]]; do
  sleep 0.3
  all_installed && break
  as_user "cron-$runs" cron
  runs=$((runs + 1))
done
check "every domain installed before the kills" all_installed
as_user settle cron
credentials="$home/.keelcert-agent/manager.json"
cp "$credentials" "$work/credentials"
for d in "${domains[@]}"; do cp "${docroot[$d]}/.htaccess" "$work/new-$d"; done
check "the redirect block went on top of the site's rules" bash -c \
  "grep -q 'Edit Below This Line' '$work/new-main.test' && grep -q 'Require all denied' '$work/new-main.test'"

# Each run starts from the sites' own rules, so that it has the block to write.
reset_rules() {
  for d in "${domains[@]}"; do
    install -o "$uid" -g "$uid" -m 644 "$work/old-$d" "${docroot[$d]}/.htaccess"
  done
}
# start_run [TRACER...]: the agent as the account user in the background; its process id in
# $run_pid.
start_run() {
  (cd "$home" && exec "$@" setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin PANEL_SIM_STATE="$PANEL_SIM_STATE" SSL_CERT_FILE="$SSL_CERT_FILE" \
    "$agent" cron </dev/null >/dev/null 2>&1) &
  run_pid=$!
}
old_or_new() {  # old_or_new FILE OLD NEW
  cmp -s "$1" "$2" || cmp -s "$1" "$3" || { echo "$1 is neither the old nor the new file:"; cat "$1"; return 1; }
}

# One whole run sets the range of the kill moments.
reset_rules
started=$(date +%s%N)
start_run
wait "$run_pid"
run_ms=$((($(date +%s%N) - started) / 1000000 + 1))
echo "one run takes $run_ms ms; $kills runs are killed within that"

damaged=0
for i in $(seq "$kills"); do
  reset_rules
  start_run
  sleep "$(awk -v r="$RANDOM" -v ms="$run_ms" 'BEGIN { printf "%.3f", r / 32767 * ms / 1000 }')"
  kill -KILL "$run_pid" 2>/dev/null
  wait "$run_pid" 2>/dev/null
  for d in "${domains[@]}"; do
    old_or_new "${docroot[$d]}/.htaccess" "$work/old-$d" "$work/new-$d" || damaged=$((damaged + 1))
  done
  cmp -s "$credentials" "$work/credentials" || { echo "credential file changed after kill $i"; damaged=$((damaged + 1)); }
done
check "after every random kill each file is the old or the new one" test "$damaged" -eq 0

# Any temporary name, ours or another: what stays beside the account's files.
leftovers() { find "$home" -path "$PANEL_SIM_STATE" -prune -o -name '.*tmp*' -print | sort; }

# Kills at chosen moments of the writes themselves: at each flush to disk (the new file written
# beside the old one) and at each rename, in turn.
left=0
for call in fsync,fdatasync rename,renameat,renameat2; do
  for n in 1 2 3 4 5 6; do
    reset_rules
    start_run strace -f -qq -o /dev/null -e "trace=$call" -e "inject=$call:signal=KILL:when=$n"
    wait "$run_pid" 2>/dev/null
    for d in "${domains[@]}"; do
      old_or_new "${docroot[$d]}/.htaccess" "$work/old-$d" "$work/new-$d" || damaged=$((damaged + 1))
    done
    cmp -s "$credentials" "$work/credentials" || { echo "credential file changed at $call $n"; damaged=$((damaged + 1)); }
    left=$((left + $(leftovers | wc -l)))
  done
done
check "after every kill at a write each file is the old or the new one" test "$damaged" -eq 0
echo "temporary files found after the kills at a write: $left"
check "the kills at a write left temporary files to clear" test "$left" -gt 0

as_user after cron
check "the run after the kills completes" bash -c "! grep -q '\"error\\|\"message' '$work/out/after'"
for d in "${domains[@]}"; do
  check "$d has the new rules" cmp -s "${docroot[$d]}/.htaccess" "$work/new-$d"
  check "$d still guards its configuration" bash -c \
    "curl -s -o /dev/null -w '%{http_code}' --cacert '$SSL_CERT_FILE' https://$d/config.php | grep -qx 403"
done
check "the credential file is whole" cmp -s "$credentials" "$work/credentials"
leftovers >"$work/leftovers"
check "no temporary file left" equals "$work/leftovers" ""
finish

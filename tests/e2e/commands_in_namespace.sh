#!/usr/bin/env bash
# Runs the built agent as a user would, against the panel and provider stand-ins, inside
# private network and mount namespaces: the shipped executable keeps its fixed tool paths and
# panel address, so the stand-ins are put exactly there without touching the machine.
# Usage: commands_in_namespace.sh AGENT PANEL_SIM PROVIDER_SIM
set -uo pipefail

agent_bin=$1 panel_sim=$2 provider_sim=$3

source "$(dirname "$0")/lib.sh" "$@"
enter_sandbox "$panel_sim"

export HOME="$work/home"
mkdir -p "$HOME/public_html" "$HOME/addon" "$work/bin" "$work/out"
export PANEL_SIM_STATE="$work/panel"
mkdir -p "$PANEL_SIM_STATE"
cat > "$PANEL_SIM_STATE/account.json" <<JSON
{"main_domain": {"domain": "main.test", "documentroot": "$HOME/public_html"},
 "addon_domains": [{"domain": "addon.test", "documentroot": "$HOME/addon"}]}
JSON
agent="$work/bin/keelcert-agent"
cp "$agent_bin" "$agent"

# run NAME ARGS...: the agent without a terminal, from the home directory; output in $work/out/NAME
run() {
  local name=$1; shift
  (cd "$HOME" && "$agent" "$@" </dev/null >"$work/out/$name" 2>"$work/out/$name.err")
  echo $? >"$work/out/$name.status"
}
status_is() { [[ "$(cat "$work/out/$1.status")" == "$2" ]]; }
log="$HOME/.keelcert-agent/logs/debug.log"

# --- nothing listens on the panel port
run cron-no-panel cron
check "cron without panel: console line" equals "$work/out/cron-no-panel" "Error: Could not detect control panel
{\"error\": \"Error: no supported control panel detected\"}"
run inspect-no-panel inspect-panel
check "inspect-panel without panel ends 1" status_is inspect-no-panel 1
check "inspect-panel without panel prints nothing" equals "$work/out/inspect-no-panel" ""

# --- the panel's HTTPS interface and the provider
"$panel_sim" serve --state "$PANEL_SIM_STATE" --listen 127.0.0.1:2083 --ready-file "$work/panel.ready" \
  >"$work/panel.log" 2>&1 &
pids+=($!)
registration_token="reg-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
known_secrets+=("$registration_token")
start_provider "$provider_sim" --registration-token "$registration_token"
check "panel stand-in listens" wait_ready "$work/panel.ready"
check "provider stand-in listens" wait_ready "$work/provider.ready"

run inspect inspect-panel
check "inspect-panel with panel ends 0" status_is inspect 0
check "inspect-panel logs the detection" contains "$log" 'level=info msg="Detected control panel: `cpanel` version `unknown`. Trying to configure integration"'
check "inspect-panel logs success" contains "$log" 'level=info msg="Control panel was configured successfully and is ready to use"'

run cron-unregistered cron
check "cron before register" equals "$work/out/cron-unregistered" "Error: Could not get vendor url
{\"error\": \"Error: vendor url not found\"}"

# On a terminal the same failure is the plain line after the console's cross mark.
(cd "$HOME" && script -qec "$agent cron" /dev/null </dev/null | tr -d '\r' >"$work/out/cron-terminal")
check "cron on a terminal: cross mark" contains "$work/out/cron-terminal" "❌ Could not get vendor url"
check "cron on a terminal: plain error line" has_line "$work/out/cron-terminal" "Error: vendor url not found"
check "cron on a terminal: no JSON" bash -c "! grep -q '{\"error' '$work/out/cron-terminal'"

run register-empty register --token "" --url "$provider_url"
check "register with empty token gives the coded record" contains "$work/out/register-empty" \
  '{"message":"vendor credentials are required","code":"vendor.noCredentials"}'

run register register --token "$registration_token" --url "$provider_url"
check "register succeeds" contains "$work/out/register" "Vendor registered successfully"
check "register prints no error" bash -c "! grep -q '\"error\"' '$work/out/register'"
crontab -l >"$work/crontab" 2>/dev/null
check "one job line at minute 30" equals "$work/crontab" "30 * * * * $agent cron"

status_file="$HOME/.keelcert-agent/status.json"
status_holds() { jq -e "$1" "$status_file" >/dev/null; }  # status_holds FILTER
check "register leaves an ok status" status_holds '.outcome == "ok" and .finished != null and .error == null'

run info info
head -n 4 "$work/out/info" >"$work/out/info.stored"
check "info lists what is stored" equals "$work/out/info.stored" "Vendor URL: $provider_url
Control panel credentials found
Vendor credentials found
Manager is ready"
check "info ends with the last run" bash -c "tail -n 1 '$work/out/info' | grep -qx 'Last run: [0-9T:Z-]*, ok'"

run report report
check "report prints exactly one line" bash -c "[[ \$(wc -l <'$work/out/report') == 1 ]]"

# --- one certificate run at a time: while another run holds the lock a second one ends at once
lock="$HOME/.keelcert-agent/manager.json.lock"
cp "$HOME/.keelcert-agent/manager.json" "$work/manager-before"
(cd "$HOME" && flock "$lock" "$agent" cron </dev/null >"$work/out/cron-locked" 2>&1)
check "second run ends with the coded record" contains "$work/out/cron-locked" \
  "{\"message\":\"another certificate run holds $lock\",\"code\":\"run.inProgress\"}"
check "second run changes nothing" cmp -s "$work/manager-before" "$HOME/.keelcert-agent/manager.json"
check "second run leaves the status alone" status_holds '.outcome == "ok"'
run cron-unlocked cron
check "the next run goes ahead" bash -c "! grep -q inProgress '$work/out/cron-unlocked'"

# --- a run killed while the panel keeps it waiting: its status says it never finished
exec {panel_lock}>"$PANEL_SIM_STATE/.lock"
flock "$panel_lock"
(cd "$HOME" && exec "$agent" cron </dev/null >"$work/out/cron-killed" 2>&1) &
victim=$!
shows_running() {
  for _ in $(seq 100); do status_holds '.outcome == "running"' 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
check "a run in progress shows running" shows_running
sleep 0.5  # into its first panel call
kill -KILL "$victim"
wait "$victim" 2>/dev/null
flock -u "$panel_lock"
exec {panel_lock}>&-
check "a killed run stays running" status_holds '.outcome == "running" and .finished == null and .domains == []'
check "the status is the account's alone" test "$(stat -c %a "$status_file")" = 600
run doctor-killed doctor
check "doctor reads the killed run from the status" contains "$work/out/doctor-killed" '"code":"lastRun.unfinished"'
run cron-after-kill cron
check "the next run replaces it" status_holds '.outcome == "ok"'

# --- the same wait ended by SIGTERM: the run unwinds, says so and ends by the signal
exec {panel_lock}>"$PANEL_SIM_STATE/.lock"
flock "$panel_lock"
(cd "$HOME" && exec "$agent" cron </dev/null >"$work/out/cron-stopped" 2>&1) &
victim=$!
check "a stopped run shows running first" shows_running
sleep 0.5  # into its first panel call
kill -TERM "$victim"
stopped=0
wait "$victim" || stopped=$?
flock -u "$panel_lock"
exec {panel_lock}>&-
check "a stopped run ends by its signal" test "$stopped" = 143
check "a stopped run is interrupted" status_holds '.outcome == "interrupted" and .finished != null and .error != null'
check "the log says why the run ended" contains "$HOME/.keelcert-agent/logs/debug.log" \
  'level=warning msg="Run ended: interrupted by SIGTERM"'
run cron-after-stop cron
check "the next run after a stop is ok" status_holds '.outcome == "ok"'

run uninstall-unconfirmed uninstall
check "uninstall without terminal needs --force" equals "$work/out/uninstall-unconfirmed" \
  '{"error": "Error: interactive: AskForConfirmation not implemented"}'
check "nothing removed without --force" test -x "$agent" -a -f "$HOME/.keelcert-agent/manager.json"

run uninstall uninstall --force
check "uninstall ends 0" status_is uninstall 0
check "uninstall reports no error" bash -c "! grep -q 'Failed' '$work/out/uninstall'"
crontab -l >"$work/crontab-after" 2>/dev/null
check "no job line left" bash -c "! grep -qF '$agent' '$work/crontab-after'"
check "agent directory removed" test ! -e "$HOME/.keelcert-agent"
check "executable removed" test ! -e "$agent"

# --- an executable that cannot be removed still ends the uninstall normally
mkdir -p "$work/ro"
cp "$agent_bin" "$work/ro/keelcert-agent"
mount --bind "$work/ro" "$work/ro" && mount -o remount,ro,bind "$work/ro"
(cd "$HOME" && "$work/ro/keelcert-agent" uninstall --force </dev/null >"$work/out/uninstall-ro" 2>&1)
echo $? >"$work/out/uninstall-ro.status"
check "uninstall with a stuck executable ends 0" status_is uninstall-ro 0
check "stuck executable reported twice" contains "$work/out/uninstall-ro" "Error: Failed to uninstall binary: remove $work/ro/keelcert-agent: Read-only file system"
check "stuck executable stays" test -x "$work/ro/keelcert-agent"

# --- a first run that fails keeps the credentials and installs no job
cp "$agent_bin" "$agent"
admin_post orders '{"domain":"main.test"}' >/dev/null
second_token=$(admin_post registration-tokens | json_token)
known_secrets+=("$second_token")
run register-failing register --token "$second_token" --url "$provider_url"
check "failing first run is reported" contains "$work/out/register-failing" "Error processing certificate for main.test"
crontab -l >"$work/crontab-failing" 2>/dev/null
check "failing first run installs no job" bash -c "! grep -qF '$agent' '$work/crontab-failing'"
check "failing first run keeps the provider token" contains "$HOME/.keelcert-agent/manager.json" '"credentials"'

check "no secret in outputs or logs" no_secret_in "$work/out" "$HOME/.keelcert-agent/logs"

# --- a job that cannot be removed fails the uninstall with a coded record; the rest still goes
mkdir -p "$work/failing-bin"
printf '#!/bin/sh\necho "crontab: spool unavailable" >&2\nexit 1\n' >"$work/failing-bin/crontab"
chmod 755 "$work/failing-bin/crontab"
(cd "$HOME" && PATH="$work/failing-bin:$PATH" "$agent" uninstall --force </dev/null >"$work/out/uninstall-stuck-job" 2>&1)
echo $? >"$work/out/uninstall-stuck-job.status"
check "uninstall with a stuck job ends 0" status_is uninstall-stuck-job 0
check "stuck job reported as before" contains "$work/out/uninstall-stuck-job" \
  "Error: Failed to uninstall cron: failed to list cron jobs: exit status 1"
check "stuck job gives the coded record" contains "$work/out/uninstall-stuck-job" \
  '{"message":"scheduled job not removed: failed to list cron jobs: exit status 1","code":"uninstall.cronNotRemoved"}'
check "the rest is still removed" test ! -e "$agent" -a ! -e "$HOME/.keelcert-agent/manager.json"

finish

#!/usr/bin/env bash
# The agent's real job, end to end: a throwaway account user with three sites served by the
# real web server, the panel and provider stand-ins, the real crontab program. As that user
# the agent registers, runs until every domain serves its issued certificate, renews, and
# removes itself. Everything happens inside private namespaces; the machine is not changed.
# Usage: full_run.sh AGENT PANEL_SIM PROVIDER_SIM
# E2E_SSL_DEFAULT_KEY_TYPE (e.g. ecdsa-prime256v1) sets the account's default key type, which
# the panel's keys follow; unset, the panel's own default (rsa-2048).
set -uo pipefail

agent_bin=$1 panel_sim=$2 provider_sim=$3
source "$(dirname "$0")/lib.sh" "$@"
enter_sandbox "$panel_sim"

source "$(dirname "$0")/world.sh"

# doctor_codes NAME: the failure codes in a doctor run's JSON, sorted, one a line
doctor_codes() { grep -o '"code":"[^"]*"' "$work/out/$1" | cut -d'"' -f4 | sort -u >"$work/out/$1.codes"; }
validation_files() { find "$home" -path '*/pki-validation/*' -type f | sort; }

as_user doctor-unregistered doctor
check "doctor before register fails" test $? -eq 1
doctor_codes doctor-unregistered
check "doctor before register names what is missing" equals "$work/out/doctor-unregistered.codes" "config.notRegistered
lastRun.none"

started=$(date +%s)
as_user register register --token "$registration_token" --url "$provider_url"
progress register
check "register succeeds" bash -c "! grep -q '\"error\\|\"message' '$work/out/register'"
status_file="$home/.keelcert-agent/status.json"
status_holds() { jq -e "$@" "$status_file" >/dev/null; }  # status_holds [ARGS] FILTER
check "status after the first run: ok, every domain" status_holds '.version == 1 and .outcome == "ok" and .error == null
  and ((.started | fromdate) <= (.finished | fromdate)) and ([.domains[].domain] | sort) == ["addon.test", "main.test", "sub.main.test"]
  and all(.domains[]; .state != null and .error == null and (.action | IN("none", "csr", "validation", "installed", "redirect")))'
check "status belongs to the account alone" test "$(stat -c '%a %u' "$status_file")" = "600 $uid"
runs=1
until all_installed || [[ $runs -ge 6 ]]; do
  sleep 0.3  # the panel applies installations within a moment
  all_installed && break
  as_user "cron-$runs" cron
  progress "cron $runs"
  runs=$((runs + 1))
done
echo "agent runs until every domain was installed: $runs ($(($(date +%s) - started)) s)"
for d in "${domains[@]}"; do
  check "$d serves its issued certificate" serves_issued "$d"
  check "$d redirects plain HTTP" bash -c "curl -sS -o /dev/null -w '%{http_code} %{redirect_url}' http://$d/x | grep -qx '301 https://$d/x'"
  # A site below another site's document root is already covered by the outer block.
  check "$d has at most one redirect block" bash -c "[[ \$(cat '${docroot[$d]}/.htaccess' 2>/dev/null | grep -c 'Edit Below This Line') -le 1 ]]"
done
for d in main.test addon.test; do
  check "$d has its own redirect block" contains "${docroot[$d]}/.htaccess" "### KeelCert-Agent Don't Edit Below This Line ###"
done
crontab -u "$user" -l >"$work/crontab" 2>/dev/null
check "one job line at minute 30" equals "$work/crontab" "30 * * * * $agent cron"

case "$key_type" in ecdsa-*) key_algorithm=id-ecPublicKey ;; *) key_algorithm=rsaEncryption ;; esac
for d in "${domains[@]}"; do
  check "$d has a key of the account's type installed ($key_algorithm)" bash -c \
    "openssl x509 -noout -text -in '$PANEL_SIM_STATE/installed/$d/certificate.pem' | grep -q 'Public Key Algorithm: $key_algorithm'"
done

# key_digest CERT: the SHA-1 of the key text the panel reports, found apart from both stand-ins:
# the RSA modulus, or the EC point in compressed form, in lower-case hexadecimal.
key_digest() {
  local text
  if openssl x509 -noout -text -in "$1" | grep -q 'Public Key Algorithm: id-ecPublicKey'; then
    text=$(openssl x509 -noout -pubkey -in "$1" | openssl ec -pubin -noout -text -conv_form compressed 2>/dev/null |
      awk '/^pub:/ {p = 1; next} /^[^ ]/ {p = 0} p' | tr -d ' :\n')
  else
    text=$(openssl x509 -noout -modulus -in "$1" | cut -d= -f2 | tr 'A-F' 'a-f')
  fi
  printf '%s' "$text" | sha1sum | cut -d' ' -f1
}

as_user report report
echo "report:"
cat "$work/out/report"
# Per domain "domain panel provider": the report's two digests, record by record.
grep -o '"domain":"[^"]*"\|"modulusSha1":"[0-9a-f]*"' "$work/out/report" | cut -d'"' -f4 | paste -d' ' - - - \
  >"$work/moduli"
check "report covers every domain" test "$(wc -l <"$work/moduli")" -eq 3
# Equal, and the digest of the installed key's text: the SHA-1 of nothing would mean the panel's
# key text was lost on the way.
equal_moduli() {
  local domain panel provider empty
  empty=$(printf '' | sha1sum | cut -d' ' -f1)
  while read -r domain panel provider; do
    [[ -n "$panel" && "$panel" != "$empty" && "$panel" == "$provider" ]] || { echo "$domain: $panel $provider"; return 1; }
    [[ "$panel" == "$(key_digest "$PANEL_SIM_STATE/installed/$domain/certificate.pem")" ]] ||
      { echo "$domain: not the installed key's digest"; return 1; }
  done <"$work/moduli"
}
check "report shows equal moduli" equal_moduli

keys_before=$(ls "$PANEL_SIM_STATE/keys" | wc -l)
cert_before=$(installed_cert main.test)
check "the panel names the installed certificate" test -n "$cert_before"
as_user cron-idle cron
check "an idle run makes no key" test "$(ls "$PANEL_SIM_STATE/keys" | wc -l)" -eq "$keys_before"
check "an idle run installs nothing" test "$(installed_cert main.test)" == "$cert_before"

validation_files >"$work/validation-before"
as_user doctor-healthy doctor
check "doctor passes once every domain is installed" test $? -eq 0
check "doctor reports every check passed" contains "$work/out/doctor-healthy" '{"passed":true,'
validation_files >"$work/validation-after"
check "doctor leaves no probe file behind" cmp -s "$work/validation-before" "$work/validation-after"

# A rewrite rule that refuses .well-known on one site: the doctor names exactly that.
addon_rules="${docroot[addon.test]}/.htaccess"
cp "$addon_rules" "$work/addon.htaccess"
{ printf 'RewriteEngine On\nRewriteRule ^\\.well-known/ - [F]\n'; cat "$work/addon.htaccess"; } >"$addon_rules"
as_user doctor-blocked doctor
check "doctor fails on a blocked validation path" test $? -eq 1
doctor_codes doctor-blocked
check "doctor names only the blocked validation" equals "$work/out/doctor-blocked.codes" "validation.blocked"
check "doctor names the blocked domain" bash -c "grep -o '\"domain\":\"addon.test\"[^]]*' '$work/out/doctor-blocked' | grep -q validation.blocked"
cat "$work/addon.htaccess" >"$addon_rules"

# Registering again finds both credentials stored and runs over the panel's web interface.
as_user register-again register --token "$registration_token" --url "$provider_url"
check "second register keeps the stored credentials" equals "$work/out/register-again" "Vendor token already exists
Control panel token already exists
Setting up cron job"
check "second register used the web interface" bash -c "tail -n 20 '$PANEL_SIM_STATE/calls.log' | grep -q ' web '"

admin_post renew '{"domain":"main.test"}' >/dev/null
as_user cron-renew cron
sleep 0.5
check "the renewal is installed" test "$(installed_cert main.test)" != "$cert_before"
check "the renewal is served" serves_issued main.test
served_serial=$(openssl x509 -noout -serial -in "$PANEL_SIM_STATE/installed/main.test/certificate.pem" | cut -d= -f2)
check "status after the renewal names it" status_holds --arg serial "$served_serial" '.outcome == "ok"
  and (.domains[] | select(.domain == "main.test") | .action == "installed" and (.installed.serial | ascii_upcase) == $serial)
  and .nextExpiry == ([.domains[].installed.notAfter] | min)'
# The README's monitoring lines, as written there, over this account's file and a doctored copy.
readme_jq() {  # readme_jq WORD FILE: the README's jq line that holds WORD, run over FILE
  local filter
  filter=$(grep -F -- "$1" "$(dirname "$0")/../../README.md" | grep -o "jq -r '[^']*'" | head -1)
  filter=${filter#jq -r \'}
  jq -r "${filter%\'}" "$2"
}
check "fleet line: nothing to report on a healthy account" test -z "$(readme_jq notAfter "$status_file")"
check "stale line: nothing on a fresh run" test -z "$(readme_jq 7200 "$status_file")"
jq -c '.domains[1].error = {"message": "refused", "code": null} | .started = (now - 3 * 3600 | todate)' "$status_file" \
  >"$work/status-doctored.json"
failing=$(readme_jq notAfter "$work/status-doctored.json" | cut -f2)
check "fleet line names the failing domain" test "$failing" == "$(jq -r '.domains[1].domain' "$work/status-doctored.json")"
stale=$(readme_jq 7200 "$work/status-doctored.json")
check "stale line names an account without a run for 3 hours" contains <(echo "$stale") status-doctored.json

check "no secret in outputs or logs" no_secret_in "$work/out" "$home/.keelcert-agent/logs"

as_user uninstall uninstall --force
crontab -u "$user" -l >"$work/crontab-after" 2>/dev/null
check "no job line after uninstall" bash -c "! grep -qF '$agent' '$work/crontab-after'"
check "no agent directory after uninstall" test ! -e "$home/.keelcert-agent"
check "no executable after uninstall" test ! -e "$agent"
check "no secret in the removal's output" no_secret_in "$work/out"
finish

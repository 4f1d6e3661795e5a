#!/usr/bin/env bash
# Trust roots without SSL_CERT_FILE: with /etc laid out as the Red Hat family does, the test
# root as the only CA bundle, the agent registers and runs against the provider stand-in; with
# no bundle at all its requests fail on the certificate check, and say so.
# Usage: trust_layout.sh AGENT PANEL_SIM PROVIDER_SIM
set -uo pipefail

agent_bin=$1 panel_sim=$2 provider_sim=$3
source "$(dirname "$0")/lib.sh" "$@"
enter_sandbox "$panel_sim"

export HOME="$work/home"
export PANEL_SIM_STATE="$work/panel"
mkdir -p "$HOME/public_html" "$PANEL_SIM_STATE" "$work/out"
cat >"$PANEL_SIM_STATE/account.json" <<JSON
{"main_domain": {"domain": "main.test", "documentroot": "$HOME/public_html"}}
JSON
"$panel_sim" serve --state "$PANEL_SIM_STATE" --listen 127.0.0.1:2083 --ready-file "$work/panel.ready" \
  >"$work/panel.log" 2>&1 &
pids+=($!)
registration_token="reg-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
start_provider "$provider_sim" --registration-token "$registration_token"
check "panel stand-in listens" wait_ready "$work/panel.ready"
check "provider stand-in listens" wait_ready "$work/provider.ready"
test_root=$SSL_CERT_FILE
unset SSL_CERT_FILE SSL_CERT_DIR

# /etc as on the Red Hat family: no /etc/ssl, the bundle extracted under /etc/pki and linked
# from the name the family's tools use.
mkdir -p "$work/etc/up" "$work/etc/work"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$work/etc/up,workdir=$work/etc/work" /etc
rm -rf /etc/ssl
mkdir -p /etc/pki/ca-trust/extracted/pem /etc/pki/tls/certs
cp "$test_root" /etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem
ln -s ../../ca-trust/extracted/pem/tls-ca-bundle.pem /etc/pki/tls/certs/ca-bundle.crt

run() {  # run NAME ARGS...: the agent without a terminal, from the home directory
  local name=$1; shift
  (cd "$HOME" && "$agent_bin" "$@" </dev/null >"$work/out/$name" 2>&1)
}
no_error() { ! grep -q '"error"\|"message"' "$1" || { cat "$1"; return 1; }; }

run register register --token "$registration_token" --url "$provider_url"
check "register trusts the Red Hat bundle" contains "$work/out/register" "Vendor registered successfully"
check "register reports no error" no_error "$work/out/register"
run cron cron
check "cron trusts the Red Hat bundle" no_error "$work/out/cron"

rm /etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem
run cron-untrusted cron
check "without a bundle cron fails on the certificate check" contains "$work/out/cron-untrusted" "SSL certificate problem"
rm -rf "$HOME/.keelcert-agent"
second_token=$(SSL_CERT_FILE=$test_root admin_post registration-tokens | json_token)
run register-untrusted register --token "$second_token" --url "$provider_url"
check "without a bundle register fails on the certificate check" contains "$work/out/register-untrusted" "SSL certificate problem"
finish

# Shared by the namespace tests: entering private namespaces, the stand-ins put where the
# shipped agent expects the panel, and the small checks of ../checks.sh.
# Source it with the test's own arguments: source lib.sh "$@"

if [[ -z "${KEELCERT_IN_NAMESPACE:-}" ]]; then
  if [[ $EUID -ne 0 ]] || ! unshare --net --mount true 2>/dev/null; then
    echo "SKIP: needs root and network/mount namespaces (unshare)"
    exit 77
  fi
  exec env KEELCERT_IN_NAMESPACE=1 unshare --net --mount --fork bash "$0" "$@"
fi

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

work=$(mktemp -d /tmp/keelcert-ns-XXXXXX)
chmod 755 "$work"
pids=()
cleanup_hooks=()
cleanup() {
  for hook in "${cleanup_hooks[@]}"; do $hook; done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  awk -v dir="$work/" 'index($2, dir) == 1 {print $2}' /proc/self/mounts | sort -r | xargs -r -n1 umount
  if [[ -n "${KEELCERT_KEEP_WORK:-}" ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

wait_ready() {  # wait_ready FILE
  for _ in $(seq 150); do [[ -s "$1" ]] && return 0; sleep 0.1; done
  return 1
}

# Loopback only; the panel stand-in answers as both command-line tools; the real crontab
# program edits a private spool.
enter_sandbox() {  # enter_sandbox PANEL_SIM
  mount --make-rprivate /
  ip link set lo up
  mkdir -p "$work/ovl/up" "$work/ovl/work"
  ln -s "$1" "$work/ovl/up/uapi"
  ln -s "$1" "$work/ovl/up/cpapi2"
  mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$work/ovl/up,workdir=$work/ovl/work" /usr/bin
  mount -t tmpfs -o mode=1730 tmpfs /var/spool/cron/crontabs
  chgrp crontab /var/spool/cron/crontabs
}

# write_install_hook APACHE_DIR RELOAD_LINE: the panel's install hook (domain certificate key chain
# docroot) writes a TLS host serving the installed certificate, then runs RELOAD_LINE.
write_install_hook() {
  cat >"$1/install-hook" <<HOOK
#!/bin/sh
cat >"$1/sites/\$1.conf" <<CONF
<VirtualHost 127.0.0.1:443>
  ServerName \$1
  DocumentRoot \$5
  SSLEngine on
  SSLCertificateFile \$2
  SSLCertificateKeyFile \$3
  SSLCertificateChainFile \$4
</VirtualHost>
CONF
$2
HOOK
  chmod 755 "$1/install-hook"
}

# start_provider PROVIDER_SIM ARGS...: the provider stand-in on 127.0.0.1:8443; its test
# root becomes the trust root of everything started afterwards.
start_provider() {
  local sim=$1; shift
  "$sim" --state "$work/provider" --listen 127.0.0.1:8443 --ready-file "$work/provider.ready" "$@" \
    >"$work/provider.log" 2>&1 &
  pids+=($!)
  export SSL_CERT_FILE="$work/provider/root.pem"
  provider_url="https://127.0.0.1:8443/api/v1/externalkeelcert/user"
}
admin_post() { curl -sS --cacert "$SSL_CERT_FILE" "https://127.0.0.1:8443/__admin/$1" -d "${2:-}"; }
admin_get() { curl -sS --cacert "$SSL_CERT_FILE" "https://127.0.0.1:8443/__admin/$1"; }
json_token() { sed -n 's/.*"token": *"\([^"]*\)".*/\1/p'; }

# Every secret the run knew: registration and access tokens, panel tokens, private keys.
# no_secret_in DIR...: fails when any of them appears in the files below the directories.
no_secret_in() {
  local secrets=("${known_secrets[@]}") leaks=0
  while read -r token; do secrets+=("$token"); done < <(json_token <"$PANEL_SIM_STATE/tokens.json" 2>/dev/null)
  while read -r token; do secrets+=("$token"); done < <(admin_get state | grep -o '"access[^]]*' | grep -o '[A-Za-z0-9_.-]\{20,\}')
  for key in "$PANEL_SIM_STATE"/keys/*.key; do [[ -f "$key" ]] && secrets+=("$(sed -n '2p' "$key")"); done
  [[ ${#secrets[@]} -ge 3 ]] || { echo "too few secrets known: ${#secrets[@]}"; return 1; }
  for secret in "${secrets[@]}"; do
    [[ ${#secret} -ge 8 ]] || continue
    if grep -rqF -- "$secret" "$@" 2>/dev/null; then leaks=$((leaks + 1)); echo "secret found: ${secret:0:6}..."; fi
  done
  [[ $leaks -eq 0 ]]
}
known_secrets=()

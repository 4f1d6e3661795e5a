# The world of the account's whole job, shared by the namespace tests that need it: a
# throwaway account user with three sites served by the real web server, the panel and provider
# stand-ins, and the helpers that run the agent as that user and look at the sites.
# Source it after lib.sh and enter_sandbox; it uses agent_bin, panel_sim and provider_sim.
# E2E_SSL_DEFAULT_KEY_TYPE (e.g. ecdsa-prime256v1) sets the account's default key type, which
# the panel's keys follow; unset, the panel's own default (rsa-2048).
# shellcheck shell=bash
domains=(main.test addon.test sub.main.test)
user=kcagent uid=4242

# --- the account: a user known only inside this mount namespace
home="$work/home"
for db in passwd group shadow; do cp "/etc/$db" "$work/$db"; done
echo "$user:x:$uid:$uid::$home:/bin/sh" >>"$work/passwd"
echo "$user:x:$uid:" >>"$work/group"
echo "$user:!:20000:0:99999:7:::" >>"$work/shadow"
for db in passwd group shadow; do mount --bind "$work/$db" "/etc/$db"; done
printf '127.0.0.1 localhost %s\n' "${domains[*]}" >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

declare -A docroot=([main.test]="$home/public_html" [addon.test]="$home/addon" [sub.main.test]="$home/public_html/sub")
mkdir -p "$home/bin" "$work/out"
for d in "${domains[@]}"; do mkdir -p "${docroot[$d]}"; echo "site $d" >"${docroot[$d]}/index.html"; done
export PANEL_SIM_STATE="$home/.panel-sim"
mkdir -p "$PANEL_SIM_STATE"
key_type=${E2E_SSL_DEFAULT_KEY_TYPE:-} key_type_member=""
[[ -n "$key_type" ]] && key_type_member=" \"ssl_default_key_type\": \"$key_type\","
cat >"$PANEL_SIM_STATE/account.json" <<JSON
{"user": "$user", "home": "$home",$key_type_member
 "main_domain": {"domain": "main.test", "documentroot": "${docroot[main.test]}"},
 "addon_domains": [{"domain": "addon.test", "documentroot": "${docroot[addon.test]}"}],
 "sub_domains": [{"domain": "sub.main.test", "documentroot": "${docroot[sub.main.test]}"}]}
JSON
agent="$home/bin/keelcert-agent"
cp "$agent_bin" "$agent"
chown -R "$uid:$uid" "$home"
chmod 755 "$home"

# --- the web server: plain sites reading the account's .htaccess; TLS sites added on install
apache="$work/apache"
mkdir -p "$apache/sites"
{
  echo "ServerRoot /etc/apache2"
  echo "PidFile $apache/httpd.pid"
  echo "ErrorLog $apache/error.log"
  for m in mpm_event authz_core dir mime rewrite ssl; do
    echo "LoadModule ${m}_module /usr/lib/apache2/modules/mod_$m.so"
  done
  echo "User www-data"
  echo "Group www-data"
  echo "Listen 127.0.0.1:80"
  echo "Listen 127.0.0.1:443"
  echo "ServerName localhost"
  echo "TypesConfig /etc/mime.types"
  printf '<Directory %s>\n  AllowOverride All\n  Require all granted\n</Directory>\n' "$home"
  for d in "${domains[@]}"; do
    printf '<VirtualHost 127.0.0.1:80>\n  ServerName %s\n  DocumentRoot %s\n</VirtualHost>\n' "$d" "${docroot[$d]}"
  done
  echo "IncludeOptional $apache/sites/*.conf"
} >"$apache/httpd.conf"
write_install_hook "$apache" "[ -f \"$apache/httpd.pid\" ] && exec /usr/sbin/apache2 -f \"$apache/httpd.conf\" -k graceful"
# As on a real panel every site starts with a TLS host of its own, here with a self-signed
# certificate: a validator that follows the redirect to HTTPS reaches the right site.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=placeholder -keyout "$apache/self.key" \
  -out "$apache/self.pem" 2>/dev/null
for d in "${domains[@]}"; do
  "$apache/install-hook" "$d" "$apache/self.pem" "$apache/self.key" "$apache/self.pem" "${docroot[$d]}"
done
/usr/sbin/apache2 -f "$apache/httpd.conf" -k start
cleanup_hooks+=("/usr/sbin/apache2 -f $apache/httpd.conf -k stop")

"$panel_sim" serve --state "$PANEL_SIM_STATE" --listen 127.0.0.1:2083 --install-hook "$apache/install-hook" \
  --ready-file "$work/panel.ready" >"$work/panel.log" 2>&1 &
pids+=($!)
registration_token="reg-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
known_secrets+=("$registration_token")
order_args=()
for d in "${domains[@]}"; do order_args+=(--domain "$d"); done
start_provider "$provider_sim" --registration-token "$registration_token" "${order_args[@]}"
check "panel stand-in listens" wait_ready "$work/panel.ready"
check "provider stand-in listens" wait_ready "$work/provider.ready"

# as_user NAME ARGS...: the agent as the account user, never root, without a terminal
as_user() {
  local name=$1; shift
  (cd "$home" && setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin PANEL_SIM_STATE="$PANEL_SIM_STATE" SSL_CERT_FILE="$SSL_CERT_FILE" \
    "$agent" "$@" </dev/null >"$work/out/$name" 2>&1)
}
serves_issued() {  # serves_issued DOMAIN: HTTPS answers with a chain that verifies to the test root
  curl -sS --cacert "$SSL_CERT_FILE" "https://$1/" -o /dev/null
}
installed_cert() {  # installed_cert DOMAIN: the panel's id of the certificate installed there
  awk -v d="\"$1\":" '$1 == d {found = 1} found && /"cert_id"/ {gsub(/[",]/, "", $2); print $2; exit}' \
    "$PANEL_SIM_STATE/installed.json"
}
all_installed() { for d in "${domains[@]}"; do serves_issued "$d" 2>/dev/null || return 1; done; }
progress() {  # progress LABEL: one line per domain, the provider's state and what the site serves
  local state
  for d in "${domains[@]}"; do
    state=$(admin_get state | grep -o "\"domain\":\"$d\"[^}]*" | grep -o '"state":"[^"]*"' | head -1 | cut -d'"' -f4)
    printf '  %-10s %-14s %-34s https: %s\n' "$1" "$d" "${state:-?}" "$(serves_issued "$d" 2>/dev/null && echo issued || echo no)"
  done
}

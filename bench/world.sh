# A hosting account of N domains for the bench, sourced by run.sh after tests/e2e/lib.sh: one
# account user, Apache serving every domain from one pattern plus a TLS host per installed
# certificate, the panel and provider stand-ins with stats files, the agent ready to register.

user=kcbench uid=4243
world_pids=()
for db in passwd group shadow; do cp "/etc/$db" "$work/$db"; done
echo "$user:x:$uid:$uid::$work/home:/bin/sh" >>"$work/passwd"
echo "$user:x:$uid:" >>"$work/group"
echo "$user:!:20000:0:99999:7:::" >>"$work/shadow"
for db in passwd group shadow; do mount --bind "$work/$db" "/etc/$db"; done
echo "127.0.0.1 localhost" >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=placeholder -keyout "$work/self.key" \
  -out "$work/self.pem" 2>/dev/null
home="$work/home"
apache="$work/apache"
export PANEL_SIM_STATE="$home/.panel-sim"

apache_conf() {
  echo "ServerRoot /etc/apache2"
  echo "PidFile $apache/httpd.pid"
  echo "ErrorLog $apache/error.log"
  for m in mpm_event authz_core dir mime rewrite ssl vhost_alias; do
    echo "LoadModule ${m}_module /usr/lib/apache2/modules/mod_$m.so"
  done
  echo "User www-data"
  echo "Group www-data"
  echo "Listen 127.0.0.1:80"
  echo "Listen 127.0.0.1:443"
  echo "ServerName localhost"
  echo "TypesConfig /etc/mime.types"
  printf '<Directory %s>\n  AllowOverride All\n  Require all granted\n</Directory>\n' "$home/sites"
  # Every domain's site from one pattern; until its certificate is installed, the first TLS
  # host answers with a placeholder.
  printf '<VirtualHost 127.0.0.1:80>\n  VirtualDocumentRoot %s/sites/%%0\n</VirtualHost>\n' "$home"
  printf '<VirtualHost 127.0.0.1:443>\n  VirtualDocumentRoot %s/sites/%%0\n  SSLEngine on\n' "$home"
  printf '  SSLCertificateFile %s\n  SSLCertificateKeyFile %s\n</VirtualHost>\n' "$work/self.pem" "$work/self.key"
  echo "IncludeOptional $apache/sites/*.conf"
}

reloader() {
  while sleep 1; do
    [[ -e "$apache/reload" ]] || continue
    rm -f "$apache/reload"
    /usr/sbin/apache2 -f "$apache/httpd.conf" -k graceful
  done
}

# as_user ARGS...: a command as the account user in its home, with the agent's environment
as_user() { as_root_with_agent_env setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"; }
as_root_with_agent_env() {
  (cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin PANEL_SIM_STATE="$PANEL_SIM_STATE" SSL_CERT_FILE="$bundle" \
    PANEL_SIM_TIMES="$res/times" "$@" </dev/null >>"$res/agent.out" 2>&1)
}
agent_args() {  # agent_args TRANSPORT: the hourly run over that transport
  case $1 in
    web) echo "$agent cron" ;;
    cli) echo "$agent cron --config $home/.keelcert-agent/manager-cli.json" ;;
  esac
}

# measure_release_runs N TRANSPORT COUNT: timed idle runs over TRANSPORT by the release file,
# installed beside the build as the account's own copy
measure_release_runs() {
  local build_agent=$agent
  agent="$home/bin/keelcert-agent-release"
  install -o "$uid" -g "$uid" -m 755 "$release_file" "$agent"
  measure_runs "$1" idle-release "$2" "$3" $(agent_args "$2")
  agent=$build_agent
}

build_world() {  # build_world N (past_orders: orders of other domains in the provider's listing)
  local n=$1 d token
  register_args=()
  domains=()
  for i in $(seq -f '%04g' 1 "$n"); do domains+=("d$i.test"); done
  rm -rf "$home" "$apache" "$work/provider"
  res="$work/res-$n"
  mkdir -p "$home/bin" "$apache/sites" "$res" "$PANEL_SIM_STATE"
  chmod 777 "$res"
  { echo "127.0.0.1 localhost"; printf '127.0.0.1 %s\n' "${domains[@]}"; } >"$work/hosts"
  for d in "${domains[@]}"; do mkdir -p "$home/sites/$d" && echo "site $d" >"$home/sites/$d/index.html"; done
  {
    printf '{"user": "%s", "home": "%s",\n' "$user" "$home"
    printf ' "main_domain": {"domain": "%s", "documentroot": "%s"},\n "addon_domains": [' \
      "${domains[0]}" "$home/sites/${domains[0]}"
    for ((i = 1; i < n; i++)); do
      printf '%s{"domain": "%s", "documentroot": "%s"}' "$([[ $i -gt 1 ]] && echo ,)" "${domains[i]}" \
        "$home/sites/${domains[i]}"
    done
    echo ']}'
  } >"$PANEL_SIM_STATE/account.json"
  agent="$home/bin/keelcert-agent"
  cp "$agent_bin" "$agent"
  chown -R "$uid:$uid" "$home"
  chmod 755 "$home"

  apache_conf >"$apache/httpd.conf"
  # Apache reloads once a second at most for many installs.
  write_install_hook "$apache" "touch \"$apache/reload\""
  /usr/sbin/apache2 -f "$apache/httpd.conf" -k start || return 1
  reloader &
  world_pids=($!)
  "$panel_sim" serve --state "$PANEL_SIM_STATE" --listen 127.0.0.1:2083 --install-hook "$apache/install-hook" \
    --ready-file "$res/panel.ready" --stats-file "$res/panel.stats" >"$res/panel.log" 2>&1 &
  panel_pid=$!
  token="reg-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  local order_args=()
  for d in "${domains[@]}"; do order_args+=(--domain "$d"); done
  ((${past_orders:-0} > 0)) && order_args+=(--past-orders "$past_orders")
  start_provider "$provider_sim" --registration-token "$token" --stats-file "$res/provider.stats" "${order_args[@]}"
  provider_pid=${pids[-1]}
  world_pids+=("$panel_pid" "$provider_pid")
  wait_ready "$res/panel.ready" && wait_ready "$work/provider.ready" || return 1
  rm -f "$work/provider.ready"
  # As on a real server: the system's roots, here with the provider's test root among them.
  bundle="$res/ca-bundle.pem"
  cat /etc/ssl/certs/ca-certificates.crt "$work/provider/root.pem" >"$bundle"
  register_args=("$agent" register --token "$token" --url "$provider_url")
}

# register_agent: registration, which also makes the first pass over every domain
register_agent() {
  [[ -s "$home/.keelcert-agent/manager.json" ]] || as_user "${register_args[@]}"
  local config="$home/.keelcert-agent/manager.json"
  [[ -s "$config" ]] || return 1
  # The same registration without the panel token: the command-line tools serve the calls.
  sed '/"panel": *{/,/}/ s/"credentials": *"[^"]*"/"credentials": ""/' "$config" >"${config%.json}-cli.json"
  chown "$uid:$uid" "${config%.json}-cli.json"
  chmod 600 "${config%.json}-cli.json"
  ! cmp -s "$config" "${config%.json}-cli.json"
}

# Changes made by the last run: panel calls and provider calls that create or install something.
changes_since() {  # changes_since CALLS_LINES REQUESTS_LINES
  {
    tail -n +"$(($1 + 1))" "$PANEL_SIM_STATE/calls.log" | grep -E 'generate_key|install_ssl|save_file_content'
    tail -n +"$(($2 + 1))" "$work/provider/requests.jsonl" | grep -E 'certificates/(request|markChallenge|confirm)'
  } | wc -l
}
line_count() { cat "$1" 2>/dev/null | wc -l; }

# settle_world N: hourly runs until one changes nothing and every site redirects to its
# issued certificate.
settle_world() {
  local n=$1 runs calls requests redirects
  for runs in $(seq 10); do
    calls=$(line_count "$PANEL_SIM_STATE/calls.log") requests=$(line_count "$work/provider/requests.jsonl")
    as_user $(agent_args web)
    while [[ -e "$apache/reload" ]]; do sleep 0.5; done
    sleep 2
    redirects=$(grep -l "KeelCert-Agent Don't Edit" "$home"/sites/*/.htaccess 2>/dev/null | wc -l)
    echo "bench: N=$n settling run $runs: $(changes_since "$calls" "$requests") changes, $redirects redirects"
    if [[ $(changes_since "$calls" "$requests") -eq 0 && $redirects -eq $n ]]; then
      serves_issued "${domains[0]}" && serves_issued "${domains[n - 1]}" && return 0
    fi
  done
  return 1
}
serves_issued() { curl -sS --cacert "$bundle" "https://$1/" -o /dev/null -L; }

stop_world() {
  for pid in "${world_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  /usr/sbin/apache2 -f "$apache/httpd.conf" -k stop
  sleep 1
}
cleanup_hooks+=(stop_world)

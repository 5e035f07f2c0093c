#!/usr/bin/env bash
# A recognition service on this machine, built the way it runs on many: Debian's PostgreSQL,
# pelornocr-server replicas that share it, and HAProxy in front (services/cluster/haproxy.cfg).
# Clients use CLUSTER/PelornOCR.ini, which points them at the balancer.
#
#   bash scripts/cluster.sh start [CLUSTER]  PostgreSQL, PELORN_REPLICAS (3) replicas, HAProxy
#   bash scripts/cluster.sh add [CLUSTER]    one more replica, in the next free slot
#   bash scripts/cluster.sh stop [CLUSTER]   replicas (gracefully), HAProxy, PostgreSQL
#
# Releases offered to the updater go into CLUSTER/releases, which every replica shares.
# CLUSTER: the folder for everything (default ~/.local/share/pelornocr-cluster, or
# /var/lib/pelornocr-cluster for root). PELORN_CLUSTER_PORT: the balancer's port (18443; its
# statistics page is on the next port, replica slot N on PORT+10+N). PELORN_SLOTS: replica slots
# (6). PELORN_ENGINE: the replicas' --engine. BUILD_DIR: where pelornocr-server was built.
# PostgreSQL runs as the calling user, or as "nobody" for root, listens only on a socket in
# CLUSTER/postgres that only its user (and root) can reach.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command=${1:-}
if [ "$(id -u)" -eq 0 ]; then
  default_folder=/var/lib/pelornocr-cluster
else
  default_folder=${XDG_DATA_HOME:-$HOME/.local/share}/pelornocr-cluster
fi
folder=${2:-$default_folder}
server_program=${BUILD_DIR:-$root/build}/bin/pelornocr-server
# How long a stopping replica answers "not ready" before it stops taking connections: over the
# balancer's two failed checks a second apart.
drain_seconds=3

die() {
  echo "cluster.sh: $*" >&2
  exit 1
}

as_db_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

# Waits for a replica's "listening on" line; fails naming its log when it ends first.
wait_for_replica() {
  local log=$1 pid=$2
  for _ in $(seq 1200); do
    grep -q '^listening on' "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; die "a replica did not start; see $log"; }
    sleep 0.1
  done
  die "a replica did not start within two minutes; see $log"
}

start_replica() {
  local slot=$1 data="$folder/replica-$1"
  mkdir -p "$data"
  # Releases are published once, in CLUSTER/releases, for every replica (on several machines:
  # a shared folder).
  mkdir -p "$folder/releases"
  [ -e "$data/releases" ] || ln -s ../releases "$data/releases"
  local args=(--data "$data" --database "$database" --replica "replica-$slot"
    --port $((port + 10 + slot)) --public-port "$port" --drain-time "$drain_seconds")
  [ -n "$engine" ] && args+=(--engine "$engine")
  "$server_program" "${args[@]}" >"$data/server.log" 2>&1 </dev/null &
  echo $! >"$data/pid"
}

load_settings() {
  [ -f "$folder/cluster.env" ] || die "no cluster in $folder (run: cluster.sh start $folder)"
  # shellcheck source=/dev/null
  source "$folder/cluster.env"
}

start() {
  [ -x "$server_program" ] || die "$server_program is missing: build first (bash scripts/build.sh)"
  command -v haproxy >/dev/null || die "haproxy is missing: bash scripts/install-deps.sh"
  local pg_bin
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$pg_bin" ] || die "PostgreSQL is missing: bash scripts/install-deps.sh"
  [ -e "$folder/cluster.env" ] && load_settings && running "$folder/haproxy.pid" &&
    die "a cluster already runs in $folder (cluster.sh stop $folder)"
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  case "$folder" in *[!A-Za-z0-9_./-]*) die "use a folder path of letters, digits and ._-/ only" ;; esac
  port=${PELORN_CLUSTER_PORT:-18443}
  slots=${PELORN_SLOTS:-6}
  local replicas=${PELORN_REPLICAS:-3}
  [ "$replicas" -ge 1 ] && [ "$replicas" -le "$slots" ] || die "PELORN_REPLICAS must be 1 to $slots"

  local pg="$folder/postgres"
  if [ "$(id -u)" -eq 0 ]; then
    chmod 0711 "$folder"
    as_db_user test -x "$folder" || die "user nobody cannot reach $folder: choose another folder"
  fi
  if [ ! -d "$pg/data" ]; then
    mkdir -p "$pg"
    [ "$(id -u)" -eq 0 ] && chown nobody "$pg"
    chmod 0700 "$pg"
    as_db_user "$pg_bin/initdb" -D "$pg/data" -U pelorn --auth=trust -E UTF8 --no-locale \
      >"$pg/initdb.log" 2>&1 || die "initdb failed; see $pg/initdb.log"
  fi
  as_db_user mkdir -p "$pg/socket"
  as_db_user "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$pg/socket' -c max_connections=200" \
    start >/dev/null || die "PostgreSQL did not start; see $pg/server.log"
  "$pg_bin/psql" -h "$pg/socket" -U pelorn -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = 'pelorn'" | grep -q 1 ||
    "$pg_bin/createdb" -h "$pg/socket" -U pelorn pelorn
  database="postgresql://pelorn@/pelorn?host=$pg/socket"
  engine=${PELORN_ENGINE:-}
  printf 'port=%s\nslots=%s\nengine=%q\ndatabase=%q\npg_bin=%q\n' "$port" "$slots" "$engine" \
    "$database" "$pg_bin" >"$folder/cluster.env"

  for slot in $(seq "$replicas"); do start_replica "$slot"; done
  for slot in $(seq "$replicas"); do
    wait_for_replica "$folder/replica-$slot/server.log" "$(cat "$folder/replica-$slot/pid")"
  done

  # Every replica holds the same certificate and CA: any one's copy serves the balancer.
  local first="$folder/replica-1"
  (umask 077 && cat "$first/server.pem" "$first/server.key" >"$folder/balancer.pem")
  cp "$first/ca.pem" "$first/cloud-account.json" "$first/demo-account.json" "$folder/"
  for slot in $(seq "$slots"); do
    printf '    server replica-%s 127.0.0.1:%s\n' "$slot" $((port + 10 + slot))
  done >"$folder/haproxy-servers.cfg"
  sed -e "s|@BIND@|127.0.0.1|g" -e "s|@BALANCER_PORT@|$port|g" \
    -e "s|@STATS_PORT@|$((port + 1))|g" -e "s|@BALANCER_PEM@|$folder/balancer.pem|g" \
    -e "s|@CA_FILE@|$folder/ca.pem|g" -e "/@SERVERS@/{r $folder/haproxy-servers.cfg" -e "d}" \
    "$root/services/cluster/haproxy.cfg" >"$folder/haproxy.cfg"
  rm "$folder/haproxy-servers.cfg"
  haproxy -c -q -f "$folder/haproxy.cfg" || die "HAProxy refuses $folder/haproxy.cfg"
  haproxy -db -f "$folder/haproxy.cfg" >"$folder/haproxy.log" 2>&1 </dev/null &
  echo $! >"$folder/haproxy.pid"
  local address="https://localhost:$port"
  for _ in $(seq 100); do
    curl -sf --cacert "$folder/ca.pem" "$address/ready" >/dev/null && break
    running "$folder/haproxy.pid" || die "HAProxy did not start; see $folder/haproxy.log"
    sleep 0.1
  done
  # The replicas point their clients at the balancer already.
  sed "s|^caFile=.*|caFile=$folder/ca.pem|" "$first/PelornOCR.ini" >"$folder/PelornOCR.ini"

  echo "balancer: $address (statistics: http://127.0.0.1:$((port + 1))/stats)"
  echo "replicas: $(seq -s ' ' "$replicas" | sed 's/[0-9]*/replica-&/g'); database: $database"
  printf 'demo account: mobile %s, password %s\n' "$(jq -r .mobile "$folder/demo-account.json")" \
    "$(jq -r .password "$folder/demo-account.json")"
  echo "  PELORN_SETTINGS=$folder/PelornOCR.ini ${BUILD_DIR:-$root/build}/bin/pelornocr recognize \\"
  echo "    --credentials $folder/cloud-account.json PICTURE|FOLDER..."
}

add() {
  load_settings
  for slot in $(seq "$slots"); do
    if ! running "$folder/replica-$slot/pid"; then
      start_replica "$slot"
      wait_for_replica "$folder/replica-$slot/server.log" "$(cat "$folder/replica-$slot/pid")"
      echo "replica-$slot on port $((port + 10 + slot))"
      return
    fi
  done
  die "all $slots slots run a replica"
}

stop() {
  load_settings
  local pids=()
  for pidfile in "$folder"/replica-*/pid; do
    running "$pidfile" && kill -TERM "$(cat "$pidfile")" && pids+=("$(cat "$pidfile")")
  done
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
  running "$folder/haproxy.pid" && kill -TERM "$(cat "$folder/haproxy.pid")"
  as_db_user "$pg_bin/pg_ctl" -D "$folder/postgres/data" -m fast -w stop >/dev/null || true
}

case "$command" in
  start) start ;;
  add) add ;;
  stop) stop ;;
  *) die "usage: cluster.sh start|add|stop [CLUSTER]" ;;
esac

#!/usr/bin/env bash
# A recognition service of three replicas behind HAProxy with the accounts in PostgreSQL, as
# scripts/cluster.sh starts it: sign-ins and cloud tokens from one replica hold on the others, and
# a 200-picture pelornocr run loses no picture when a replica hangs (SIGSTOP), is killed, stopped or
# added midway, or the balancer restarts; its results are those of a single server. A restart of
# PostgreSQL costs no request, and wrong passwords wait on every replica alike.
set -euo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
chmod 0711 "$work"  # PostgreSQL runs as nobody when the test runs as root
cluster=$work/cluster
single=
cleanup() {
  [ -n "$single" ] && kill "$single" 2>/dev/null
  BUILD_DIR=$build bash "$source/scripts/cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  tail -n 20 "$cluster"/replica-*/server.log "$cluster/haproxy.log" >&2 2>/dev/null || true
  exit 1
}
wait_for() {  # wait_for SECONDS COMMAND...
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Twenty pages, each ten times under another name: 200 pictures.
mkdir -p "$work/pages" "$work/pictures"
for page in $(seq 20); do
  convert -size 420x60 xc:white -fill black -pointsize 28 -annotate +10+40 \
    "Page $page of the archive" "$work/pages/page$page.png"
done
for n in $(seq 200); do
  cp "$work/pages/page$(((n - 1) % 20 + 1)).png" "$work/pictures/picture$(printf %03d "$n").png"
done

# The one-server reference: the same engine, no database.
"$build/bin/pelornocr-server" --data "$work/single" --engine tesseract >"$work/single.log" 2>&1 &
single=$!
wait_for 120 grep -q '^listening on' "$work/single.log" || fail "the single server did not start"
PELORN_SETTINGS=$work/single/PelornOCR.ini "$build/bin/pelornocr" recognize \
  --credentials "$work/single/cloud-account.json" --out "$work/reference" "$work/pages" \
  >/dev/null 2>&1 || fail "the single server did not recognise the pages"
kill "$single"
wait "$single" || true
single=

port=
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 20000))
  port_free "$candidate" && port_free $((candidate + 1)) && port_free $((candidate + 11)) &&
    port_free $((candidate + 12)) && port_free $((candidate + 13)) &&
    port_free $((candidate + 14)) && { port=$candidate; break; }
done
[ -n "$port" ] || fail "no free ports"
BUILD_DIR=$build PELORN_CLUSTER_PORT=$port PELORN_REPLICAS=3 PELORN_SLOTS=4 \
  PELORN_ENGINE=tesseract bash "$source/scripts/cluster.sh" start "$cluster" >"$work/start.log" 2>&1 ||
  { cat "$work/start.log" >&2; fail "cluster.sh start"; }
grep -q "^homeHost=https://localhost:$port$" "$cluster/PelornOCR.ini" ||
  fail "the settings file does not point at the balancer"

replica_address() { echo "https://localhost:$((port + 10 + $1))"; }
post() {  # post ADDRESS PATH BODY [HEADER]: prints the status, the body goes to $work/answer
  curl -s --cacert "$cluster/ca.pem" -o "$work/answer" -w '%{http_code}' -D "$work/headers" \
    -H 'Content-Type: application/json' ${4:+-H "$4"} --data-binary "$3" "$1$2"
}

# Every replica holds the same certificate chain.
for n in 2 3; do
  cmp -s "$cluster/replica-1/server.pem" "$cluster/replica-$n/server.pem" ||
    fail "replica-$n presents another certificate"
done

# A cloud token from replica-1 is accepted by every replica, and each recognises.
credentials=$(jq -c '{auth: {identity: {methods: ["password"], password: {user: {name: .hwusername,
  password: .hwpassword, domain: {name: .hwdomainname}}}}, scope: {project: {name: .hwregion}}}}' \
  "$cluster/cloud-account.json")
[ "$(post "$(replica_address 1)" /v3/auth/tokens "$credentials")" = 201 ] || fail "no cloud token"
token=$(sed -n 's/^X-Subject-Token: *\([0-9a-f]*\).*/\1/ip' "$work/headers")
picture=$(base64 -w0 "$work/pages/page7.png")
for n in 1 2 3; do
  status=$(post "$(replica_address "$n")" /v1.0/ocr/general-text "{\"image\": \"$picture\"}" \
    "X-Auth-Token: $token")
  [ "$status" = 200 ] || fail "replica-$n refused replica-1's token ($status)"
  grep -q 'archive' "$work/answer" || fail "replica-$n did not recognise the page"
done
status=$(post "$(replica_address 2)" /v1.0/ocr/general-text "{\"image\": \"$picture\"}" \
  "X-Auth-Token: 0123456789abcdef0123456789abcdef")
[ "$status" = 401 ] || fail "a made-up token was accepted ($status)"

# Signing in on replica-2 gives a session that replica-3 renews and replica-1 then refuses.
demo=$(jq -c '{mobile, password}' "$cluster/demo-account.json")
[ "$(post "$(replica_address 2)" /api/v3/user/mobilelogin "$demo")" = 200 ] || fail "no sign-in"
userid=$(jq -r .data.userid "$work/answer")
session=$(jq -r .data.token "$work/answer")
autologin() {
  curl -s --cacert "$cluster/ca.pem" -o "$work/answer" -w '%{http_code}' \
    "$1/api/v3/user/autologin/pro/ocr/ver/1.0/channel/test/userid/$userid/token/$2"
}
[ "$(autologin "$(replica_address 3)" "$session")" = 200 ] ||
  fail "replica-3 did not know replica-2's session"
[ "$(autologin "$(replica_address 1)" "$session")" = 401 ] ||
  fail "replica-1 accepted a session replica-3 had renewed"

served() {  # served SLOT: successful answers HAProxy has had from that replica
  curl -s "http://127.0.0.1:$((port + 1))/stats;csv" |
    awk -F, -v name="replica-$1" '$1 == "replicas" && $2 == name {print $41}'
}
results_at_least() { [ "$(find "$2" -name '*.txt' 2>/dev/null | wc -l)" -ge "$1" ]; }
# run NAME ACTION...: a 200-picture run through the balancer with eight in flight; once 40
# results are written, ACTION runs. Every picture must be recognised as the single server did.
run() {
  local name=$1 out=$work/$1
  shift
  PELORN_SETTINGS=$cluster/PelornOCR.ini "$build/bin/pelornocr" recognize --jobs 8 --retry-for 600 \
    --credentials "$cluster/cloud-account.json" --out "$out" "$work/pictures" \
    >"$work/$name.txt" 2>"$work/$name.err" &
  local recogniser=$!
  wait_for 300 results_at_least 40 "$out" || fail "$name: the run did not get going"
  "$@"
  local code=0
  wait "$recogniser" || code=$?
  [ "$code" = 0 ] || { grep -v $'\tdone\t' "$work/$name.txt" >&2; fail "$name: exit code $code"; }
  [ "$(grep -c $'\tdone\t' "$work/$name.txt")" = 200 ] || fail "$name: not every picture done"
  for n in $(seq 200); do
    cmp -s "$out/picture$(printf %03d "$n").txt" "$work/reference/page$(((n - 1) % 20 + 1)).txt" ||
      fail "$name: picture $n differs from the single server's result"
  done
}
pid_of() { cat "$cluster/replica-$1/pid"; }
add_replica() {
  BUILD_DIR=$build bash "$source/scripts/cluster.sh" add "$cluster" >>"$work/start.log" 2>&1 ||
    fail "cluster.sh add"
}

# A replica that hangs: its requests go to the others once the balancer gives up on it.
hang_replica_1() { kill -STOP "$(pid_of 1)"; }
run hung hang_replica_1
kill -CONT "$(pid_of 1)"

# The balancer is away for three seconds: the run waits and goes on.
restart_balancer() {
  kill -TERM "$(cat "$cluster/haproxy.pid")"
  wait_for 30 bash -c "! kill -0 $(cat "$cluster/haproxy.pid") 2>/dev/null" || fail "HAProxy did not stop"
  sleep 3
  haproxy -db -f "$cluster/haproxy.cfg" >>"$cluster/haproxy.log" 2>&1 </dev/null &
  echo $! >"$cluster/haproxy.pid"
}
run balancer restart_balancer

kill_replica_2() { kill -KILL "$(pid_of 2)"; }
run killed kill_replica_2
[ "$(served 1)" -gt 0 ] && [ "$(served 2)" -gt 0 ] && [ "$(served 3)" -gt 0 ] ||
  fail "a replica took no work"

add_replica  # into the free slot 2
stopped=
stop_replica_3() {
  stopped=$(pid_of 3)
  kill -TERM "$stopped"
}
run stopped stop_replica_3
wait_for 60 bash -c "! kill -0 $stopped 2>/dev/null" || fail "replica-3 did not stop"
grep -q 'pelornocr-server:' "$cluster/replica-3/server.log" && fail "replica-3 stopped with an error"

balancer_sees_3_up() {
  curl -s "http://127.0.0.1:$((port + 1))/stats;csv" |
    awk -F, '$1 == "replicas" && $2 == "replica-3" {print $18}' | grep -q '^UP'
}
# The run holds still while the replica is added, until the balancer sends it requests: the 160
# pictures left then have it to go to, however fast this machine recognises.
add_replica_while_paused() {
  kill -STOP "$recogniser"
  add_replica  # into the free slot 3
  wait_for 120 balancer_sees_3_up || fail "the balancer did not take the added replica"
  kill -CONT "$recogniser"
}
before=$(served 3)
run added add_replica_while_paused
[ "$(served 3)" -gt "$before" ] || fail "the added replica took no work"

# PostgreSQL restarts: every replica's next request is served, on a fresh connection.
pg_bin=$(source "$cluster/cluster.env" && echo "$pg_bin")
if [ "$(id -u)" -eq 0 ]; then db_user=(runuser -u nobody --); else db_user=(); fi
"${db_user[@]}" "$pg_bin/pg_ctl" -D "$cluster/postgres/data" -m fast -w restart \
  -o "-c listen_addresses='' -c unix_socket_directories='$cluster/postgres/socket' -c max_connections=200" \
  >/dev/null || fail "PostgreSQL did not restart"
for n in 1 2 3; do
  status=$(post "$(replica_address "$n")" /api/v3/user/mobilelogin "$demo")
  [ "$status" = 200 ] || fail "replica-$n failed its first sign-in after PostgreSQL restarted ($status)"
done

# Wrong passwords spread over the replicas are counted together: past five, all wait.
wrong=$(jq -c '.password = "not-the-password"' <<<"$demo")
statuses=
for n in $(seq 0 11); do statuses+="$(post "$(replica_address $((n % 3 + 1)))" /api/v3/user/mobilelogin "$wrong") "; done
[ "$statuses" = "401 401 401 401 401 429 429 429 429 429 429 429 " ] ||
  fail "wrong passwords over the replicas: $statuses"
grep -qi '^Retry-After: [1-9]' "$work/headers" || fail "a refused sign-in without Retry-After"
echo "cluster: every run recognised all 200 pictures as a single server does"

#!/usr/bin/env bash
# The recognition service of scripts/cluster.sh on this machine: pictures per second through
# HAProxy with 1, 2 and 3 replicas (100 one-line pictures, pelornocr --jobs 8), and what HAProxy
# adds to each request against a direct connection to a replica (200 readiness requests on one
# kept-alive connection, and 40 recognitions one at a time). PELORN_ENGINE: the replicas' engine
# (default tesseract); BUILD_DIR: the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
work=$(mktemp -d)
chmod 0711 "$work"  # PostgreSQL runs as nobody under root
cluster=$work/cluster
cleanup() {
  BUILD_DIR=$build bash "$root/scripts/cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export BUILD_DIR=$build PELORN_ENGINE=${PELORN_ENGINE:-tesseract}
port=${PELORN_CLUSTER_PORT:-$((30000 + RANDOM % 20000))}

mkdir -p "$work/pages" "$work/pictures" "$work/single"
for page in $(seq 20); do
  convert -size 420x60 xc:white -fill black -pointsize 28 -annotate +10+40 \
    "Page $page of the archive" "$work/pages/page$page.png"
done
for n in $(seq 100); do
  cp "$work/pages/page$(((n - 1) % 20 + 1)).png" "$work/pictures/picture$n.png"
done
for n in $(seq 40); do cp "$work/pages/page$(((n - 1) % 20 + 1)).png" "$work/single/picture$n.png"; done

seconds() { date +%s.%N; }
calc() { awk "BEGIN {print $1}"; }
# recognise SETTINGS JOBS FOLDER: wall seconds of one pelornocr run; fails when a picture fails.
recognise() {
  local start end
  rm -rf "$work/out"
  start=$(seconds)
  PELORN_SETTINGS=$1 "$build/bin/pelornocr" recognize --jobs "$2" \
    --credentials "$cluster/cloud-account.json" --out "$work/out" "$3" >/dev/null 2>&1
  end=$(seconds)
  calc "$end - $start"
}

PELORN_CLUSTER_PORT=$port PELORN_REPLICAS=1 PELORN_SLOTS=3 \
  bash "$root/scripts/cluster.sh" start "$cluster" >/dev/null
balancer=$cluster/PelornOCR.ini
recognise "$balancer" 8 "$work/pictures" >/dev/null  # warm-up
echo "pictures per second through HAProxy ($PELORN_ENGINE, 100 pictures, --jobs 8, $(nproc) cores):"
for replicas in 1 2 3; do
  [ "$replicas" -gt 1 ] && bash "$root/scripts/cluster.sh" add "$cluster" >/dev/null && sleep 3
  wall=$(recognise "$balancer" 8 "$work/pictures")
  printf '  %d replica(s): %.1f pictures/s (%.1f s)\n' "$replicas" "$(calc "100 / $wall")" "$wall"
done

# Direct: replica-1's own port in a copy of the settings.
direct=$work/direct.ini
sed "s|localhost:$port|localhost:$((port + 11))|g" "$balancer" >"$direct"
ready_ms() {  # mean milliseconds of 200 readiness requests on one connection
  local urls=()
  for _ in $(seq 200); do urls+=("$1/ready"); done
  curl -s --cacert "$cluster/ca.pem" -o /dev/null -w '%{time_total}\n' "${urls[@]}" |
    awk '{sum += $1} END {printf "%.3f", sum / NR * 1000}'
}
ready_ms "https://localhost:$((port + 11))" >/dev/null
ready_ms "https://localhost:$port" >/dev/null
direct_ready=$(ready_ms "https://localhost:$((port + 11))")
balanced_ready=$(ready_ms "https://localhost:$port")
direct_one=$(recognise "$direct" 1 "$work/single")
balanced_one=$(recognise "$balancer" 1 "$work/single")
echo "one request at a time, direct to replica-1 against through HAProxy:"
printf '  readiness request: %s ms direct, %s ms through HAProxy (%+.3f ms)\n' \
  "$direct_ready" "$balanced_ready" "$(calc "$balanced_ready - $direct_ready")"
printf '  recognition: %.1f ms direct, %.1f ms through HAProxy (%+.1f ms)\n' \
  "$(calc "$direct_one * 25")" "$(calc "$balanced_one * 25")" \
  "$(calc "($balanced_one - $direct_one) * 25")"

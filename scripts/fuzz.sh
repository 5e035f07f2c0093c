#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ (BUILD_DIR overrides) and runs
# each for SECONDS seconds (default 180) on one core, growing its corpus in tests/fuzz/corpus/.
# Inputs that crash land in build-fuzz/fuzz/findings/; keep them in the corpus once fixed.
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${1:-180}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ocr_response_fuzz account_reply_fuzz update_reply_fuzz
  sign_in_fuzz ini_fuzz picture_fuzz)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPELORN_FUZZ=ON -DPELORN_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DPELORN_ONLY="kit/win;kit/image;client/app;client/net;client/imaging;client/tasks;client/account;client/companions;updater;fuzz"
cmake --build "$build" --target "${targets[@]}"
mkdir -p "$build/fuzz/findings"
export LC_ALL=C LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp
for target in "${targets[@]}"; do
  corpus=$root/tests/fuzz/corpus/$target
  echo "== $target: $seconds s"
  # -merge keeps only the inputs that add coverage, so the corpus stays small.
  work=$(mktemp -d)
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/findings/$target-" -print_final_stats=1 "$work" "$corpus" \
    2>&1 | grep -E '^(#[0-9]+.*DONE|stat::|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' || true
  "$build/fuzz/$target" -merge=1 "$corpus" "$work" >/dev/null 2>&1
  rm -rf "$work"
done
ls -l "$build/fuzz/findings"

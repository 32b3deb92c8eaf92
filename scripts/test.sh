#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
# Each benchmark once, as a smoke run: the figures are reported, never judged here.
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== smoke run: $b"
  log=build/bench/$(basename "$b").smoke.log
  if ! "$b" --smoke >"$log" 2>&1; then cat "$log"; echo "smoke run failed: $b" >&2; exit 1; fi
done
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600

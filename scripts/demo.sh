#!/usr/bin/env bash
# Installs what is missing, builds, packs a demo and opens it: without an argument the demo
# publication in a copy of the viewer, with "ebook" the demo e-book in a copy of the stub.
# Any further arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1-}" = ebook ]; then
  shift
  cmake --build build --target Sievomar sievomar-pack
  mkdir -p build/demo
  scripts/pack-ebook.sh build/tools/sievomar-pack build/stub/Sievomar build/demo/SmallBookOfTea
  echo "Running build/demo/SmallBookOfTea"
  exec build/demo/SmallBookOfTea "$@"
fi
cmake --build build --target Lumivex lumivex-pack
mkdir -p build/demo
build/tools/lumivex-pack pack --program build/viewer/Lumivex --source examples/demo \
  --id 5D2C8E41-7A3B-4C9F-B1E6-0A8D3F2C7B94 --source-folder 'C:\Books\Demo\' \
  --product 'The Lighthouse Keeper 1.0' build/demo/LighthouseKeeper
echo "Opening build/demo/LighthouseKeeper"
exec build/demo/LighthouseKeeper "$@"

#!/usr/bin/env bash
# Kills the local store's whole-menu save with SIGKILL at random moments, many times over, and
# checks after each kill that the store holds one whole menu (the old one or the new one).
# Usage: tools/menu_kill_stress.sh [kills]   (default 100; needs a build of tst_local_store)
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-100}"
binary=build/bin/tst_local_store
if [[ ! -x "$binary" ]]; then
  echo "build tst_local_store first: cmake --build build --target tst_local_store" >&2
  exit 1
fi
KIOSK_KILL_ROUNDS="$kills" "$binary" aMenuSaveKilledAnywhereLeavesOneWholeMenu

#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
# Usage: ./test.sh [preset] [ctest arguments...]; the preset is "default" (g++) or "asan" (clang
# with AddressSanitizer and UndefinedBehaviorSanitizer). A first argument that starts with "-"
# is already a ctest argument.
set -euo pipefail
cd "$(dirname "$0")"
preset=default
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    preset=$1
    shift
fi
scripts/ensure-packages.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
# Tests that use the secure store need a session bus; give the run one of its own.
exec dbus-run-session -- sh -c 'preset=$1; shift; echo -n tavrin-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec ctest --preset "$preset" -j "$(nproc)" "$@"' sh "$preset" "$@"

#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
# Tests that use the secure store need a session bus; give the run one of its own.
exec dbus-run-session -- sh -c 'echo -n tavrin-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec ctest --preset default -j "$(nproc)" "$@"' sh "$@"

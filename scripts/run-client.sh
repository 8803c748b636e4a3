#!/usr/bin/env bash
# Starts the simulated control plane (when built) and the client. Without a desktop session the
# client gets a session bus and an unlocked keyring of its own so secrets persist across runs,
# and a virtual display when there is none. TAVRIN_BUILD_DIR names the build to run (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${TAVRIN_BUILD_DIR:-build}/bin"
sim_pid=
if [ -x "$bin/tavrin-control-plane-sim" ]; then
    "$bin/tavrin-control-plane-sim" &
    sim_pid=$!
    trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
    sleep 1
fi
launch=("$bin/tavrin")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    launch=(xvfb-run -a "${launch[@]}")
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    dbus-run-session -- sh -c 'echo -n tavrin | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' sh "${launch[@]}"
else
    "${launch[@]}"
fi

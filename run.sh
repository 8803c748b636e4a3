#!/usr/bin/env bash
# Sets up a fresh machine, builds, starts the simulated control plane and the client against it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec scripts/run-client.sh

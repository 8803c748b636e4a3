#!/usr/bin/env bash
# Sets up a fresh machine, builds the optimised client and the simulated control plane, and
# starts the client against it. The tests keep their own debug build (./test.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tavrin tavrin-control-plane-sim
TAVRIN_BUILD_DIR=build-release exec scripts/run-client.sh

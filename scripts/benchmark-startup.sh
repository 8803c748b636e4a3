#!/usr/bin/env bash
# Start-up time, idle memory and idle CPU of the optimised client beside an empty Qt Widgets
# window, both under the same virtual display and session bus. Not part of CI.
#   scripts/benchmark-startup.sh [runs]     (TAVRIN_BUILD_DIR: the build to measure, build-release)
# Figures: milliseconds from the start of the process to its window being viewable (median of
# the runs, the two programs taking turns), then, for a client signed in to the simulator's demo
# account that connects by itself, the time from its start to its connect screen, its resident
# memory and the CPU it uses over 30 s of idling (the window is not active: Xvfb has no window
# manager to give it the focus).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${TAVRIN_BUILD_DIR:-build-release}
bin=$build/bin
[ -d "$build" ] || cmake --preset release >/dev/null
cmake --build "$build" --target tavrin tavrin_camera tavrin-empty-window tavrin-bench-seed \
    tavrin-control-plane-sim >/dev/null

if [ -z "${TAVRIN_BENCH_INNER:-}" ]; then
    # A fresh home for the client's settings, logs and keyring, given to the keyring daemon too.
    TAVRIN_BENCH_INNER=$(mktemp -d)
    export TAVRIN_BENCH_INNER XDG_DATA_HOME=$TAVRIN_BENCH_INNER/data
    export XDG_CONFIG_HOME=$TAVRIN_BENCH_INNER/config XDG_CACHE_HOME=$TAVRIN_BENCH_INNER/cache
    exec dbus-run-session -- sh -c 'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0" "$@"' "$0" "$@"
fi

work=$TAVRIN_BENCH_INNER
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
Xvfb :97 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:97
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

"$bin/tavrin-control-plane-sim" >"$work/sim.log" 2>&1 &
pids+=($!)
sleep 1
demo=$(sed -n 's/^demo account: \(.*\) \/ \(.*\)$/\1 \2/p' "$work/sim.log")

now_ms() { date +%s%3N; }
# Starts $1 and leaves in $ms the milliseconds until a window titled $2 is viewable, and the
# process id in $started.
start_to_window() {
    local t0
    t0=$(now_ms)
    "$1" >/dev/null 2>&1 &
    started=$!
    until xwininfo -name "$2" 2>/dev/null | grep -q IsViewable; do
        if ! kill -0 "$started" 2>/dev/null; then
            wait "$started" && code=0 || code=$?
            echo "$1 ended (status $code) before its window was shown" >&2
            exit 1
        fi
        sleep 0.005
    done
    ms=$(($(now_ms) - t0))
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

client=() baseline=()
for _ in $(seq "$runs"); do
    start_to_window "$bin/tavrin" Tavrin
    client+=("$ms")
    stop "$started"
    start_to_window "$bin/tavrin-empty-window" Empty
    baseline+=("$ms")
    stop "$started"
done
c=$(printf '%s\n' "${client[@]}" | median)
b=$(printf '%s\n' "${baseline[@]}" | median)
echo "cold start to window, no session: client ${c} ms, empty window ${b} ms," \
    "ratio $(awk -v c="$c" -v b="$b" 'BEGIN {printf "%.2f", c / b}') (runs: ${client[*]} / ${baseline[*]})"

# shellcheck disable=SC2086
"$bin/tavrin-bench-seed" $demo
# The client logs "[connect_screen] shown" (with its time) when the connect screen first shows.
client_log=$XDG_DATA_HOME/tavrin/tavrin-client.log
seen=$(wc -l <"$client_log" 2>/dev/null || echo 0)
t0=$(now_ms)
start_to_window "$bin/tavrin" Tavrin
pid=$started
echo "start to window with a stored session: ${ms} ms"
shown=""
for _ in $(seq 200); do
    shown=$(tail -n +"$((seen + 1))" "$client_log" 2>/dev/null |
        sed -n 's/^\([0-9T:.-]*\) \[connect_screen\] shown$/\1/p' | head -n 1)
    [ -n "$shown" ] && break
    sleep 0.05
done
if [ -n "$shown" ]; then
    connect_ms=$(($(date -d "$shown" +%s%3N) - t0))
    verdict=$([ "$connect_ms" -le 1000 ] && echo "within 1 s" || echo "NOT within 1 s")
    echo "start to the connect screen with a stored session: ${connect_ms} ms ($verdict)"
else
    echo "start to the connect screen with a stored session: not shown within 10 s"
fi
sleep 10
log=$XDG_DATA_HOME/tavrin/logs/tavrin.log
if grep -q "start" "$log" 2>/dev/null; then state="connected"; else state="not connected"; fi
rss=$(rss_kib "$pid")
before=$(cpu_ticks "$pid")
sleep 30
after=$(cpu_ticks "$pid")
hz=$(getconf CLK_TCK)
stop "$pid"
start_to_window "$bin/tavrin-empty-window" Empty
empty_pid=$started
sleep 3
empty_rss=$(rss_kib "$empty_pid")
stop "$empty_pid"
echo "idle resident memory, signed in ($state): client $((rss / 1024)) MiB, empty window" \
    "$((empty_rss / 1024)) MiB, ratio $(awk -v a="$rss" -v b="$empty_rss" 'BEGIN {printf "%.2f", a / b}')"
echo "idle CPU over 30 s: $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 30}') % of a core"

#!/usr/bin/env bash
# Start-up time, idle memory and idle CPU of the optimised client beside an empty Qt Widgets
# window, both under the same virtual display and session bus. Not part of CI.
#   scripts/benchmark-startup.sh [runs]     (TAVRIN_BUILD_DIR: the build to measure, build-release)
# Figures: milliseconds from the start of the process to the X server mapping its window, taken
# from the server's MapNotify event by scripts/bench/first_map.cpp (median of the runs, at least
# 7, the two programs taking turns and swapping places each round), then, for a client signed in
# to the simulator's demo account that connects by itself, the time from its start to its connect
# screen, its resident memory and the CPU it uses over 30 s of idling (the window is not active:
# Xvfb has no window manager to give it the focus).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
if [ "$runs" -lt 7 ]; then
    echo "at least 7 runs, so that one slow start does not move the median" >&2
    exit 2
fi
build=${TAVRIN_BUILD_DIR:-build-release}
bin=$build/bin
[ -d "$build" ] || cmake --preset release >/dev/null
cmake --build "$build" --target tavrin tavrin_camera tavrin-empty-window tavrin-bench-seed \
    tavrin-bench-first-map tavrin-control-plane-sim >/dev/null

if [ -z "${TAVRIN_BENCH_INNER:-}" ]; then
    # A fresh home for the client's settings, logs and keyring, given to the keyring daemon too.
    TAVRIN_BENCH_INNER=$(mktemp -d)
    export TAVRIN_BENCH_INNER XDG_DATA_HOME=$TAVRIN_BENCH_INNER/data
    export XDG_CONFIG_HOME=$TAVRIN_BENCH_INNER/config XDG_CACHE_HOME=$TAVRIN_BENCH_INNER/cache
    exec dbus-run-session -- sh -c 'echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0" "$@"' "$0" "$@"
fi

work=$TAVRIN_BENCH_INNER
pids=()
started=""
cleanup() {
    for p in $started "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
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

# Starts $1 and leaves in $ms the milliseconds until the X server maps its window titled $2, the
# process id in $started, its wall-clock start (ms since the epoch) in $started_at and the CPU
# milliseconds it used until then in $cpu. The timing helper stays the program's parent until the
# program ends (stop).
start_to_window() {
    exec {map_out}< <(exec "$bin/tavrin-bench-first-map" "$2" "$1")
    map_helper=$!
    if ! read -r ms started started_at cpu <&"$map_out"; then
        wait "$map_helper" || true
        echo "$1: no window titled $2" >&2
        exit 1
    fi
}
stop() {
    kill "$started" 2>/dev/null || true
    wait "$map_helper" 2>/dev/null || true
    exec {map_out}<&-
    started=""
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

client=() baseline=() client_cpu=() baseline_cpu=()
for round in $(seq "$runs"); do
    order=(client baseline)
    [ $((round % 2)) -eq 0 ] && order=(baseline client)
    for who in "${order[@]}"; do
        if [ "$who" = client ]; then
            start_to_window "$bin/tavrin" Tavrin
            client+=("$ms") client_cpu+=("$cpu")
        else
            start_to_window "$bin/tavrin-empty-window" Empty
            baseline+=("$ms") baseline_cpu+=("$cpu")
        fi
        stop
    done
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
c=$(printf '%s\n' "${client[@]}" | median)
b=$(printf '%s\n' "${baseline[@]}" | median)
echo "cold start to window, no session: client ${c} ms, empty window ${b} ms, ratio $(ratio "$c" "$b")" \
    "(runs: ${client[*]} / ${baseline[*]})"
# CPU time is less disturbed than the clock when other work shares the machine.
c=$(printf '%s\n' "${client_cpu[@]}" | median)
b=$(printf '%s\n' "${baseline_cpu[@]}" | median)
echo "CPU time until then: client ${c} ms, empty window ${b} ms, ratio $(ratio "$c" "$b")"

# shellcheck disable=SC2086
"$bin/tavrin-bench-seed" $demo
# The client logs "[connect_screen] shown" (with its time) when the connect screen first shows.
client_log=$XDG_DATA_HOME/tavrin/tavrin-client.log
seen=$(wc -l <"$client_log" 2>/dev/null || echo 0)
start_to_window "$bin/tavrin" Tavrin
pid=$started
t0=${started_at%.*}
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
stop
start_to_window "$bin/tavrin-empty-window" Empty
sleep 3
empty_rss=$(rss_kib "$started")
stop
echo "idle resident memory, signed in ($state): client $((rss / 1024)) MiB, empty window" \
    "$((empty_rss / 1024)) MiB, ratio $(ratio "$rss" "$empty_rss")"
echo "idle CPU over 30 s: $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 30}') % of a core"

#!/bin/sh
# The analyser window's CPU per page and size: starts the window on a virtual display with a
# /dev/shm of its own, feeds it (silence, or eight Relays publishing moving spectra from another
# process), switches pages and sizes, and prints the share of one core each case costs after
# settling. Build first (cmake --build build --target window_cpu relay_feeder).
#
#   bench/editor/window-cpu.sh [build folder (build)] [settle s (5)] [measure s (20)] [case filter] [audio]
#
# WINDOW_CPU_ROUNDS=n runs the chosen cases n times in turn; a filter may name several cases
# separated by "|" (the floor and a page, measured in alternation).
#
# With "audio" last, a thread also plays silence through the processor, as a sound card would.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin="$build/bench/editor"
[ -x "$bin/window_cpu" ] && [ -x "$bin/relay_feeder" ] || {
    echo "window-cpu.sh: build window_cpu and relay_feeder in $build first" >&2
    exit 1
}
# A hub of the run's own, inside the private /dev/shm.
export HALVERNIX_HUB_NAMESPACE="windowcpu$$"
exec "$root/tests/support/with-private-shm.sh" xvfb-run -a -s "-screen 0 1700x1400x24" \
    "$bin/window_cpu" "$bin/relay_feeder" "${2:-5}" "${3:-20}" "${4:-}" "${5:-}"

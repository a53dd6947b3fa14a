#!/usr/bin/env bash
# Runs a GUI test program under an X server of its own:
#   run_under_xvfb.sh PROGRAM [ARGS...]
# Each run starts a private Xvfb that picks a free display itself (-displayfd), so parallel
# runs never race for a display number, and gives the program a fresh HOME and XDG
# folders, so that no test reads or writes the user's settings. The server is stopped by
# its own process id when the program ends; the program's exit status is the script's.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || { echo "run_under_xvfb.sh: no program given" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "run_under_xvfb.sh: Xvfb is missing (package xvfb; scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zeq-gui-XXXXXX") || exit 2
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb writes the display number it chose to the file behind descriptor 3 once it listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2>/dev/null)
if [ -z "$display" ]; then
  echo "run_under_xvfb.sh: Xvfb did not start; its log:" >&2
  cat "$work/xvfb.log" >&2
  exit 2
fi

mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/etc-xdg" "$work/run"
chmod 700 "$work/run"
export DISPLAY=":$display"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_DIRS="$work/etc-xdg" XDG_RUNTIME_DIR="$work/run"
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
# Leaks inside the toolkit's own libraries are theirs, not ours.
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

"$@"
status=$?
exit $status

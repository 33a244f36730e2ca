#!/usr/bin/env bash
# Runs CTest in a build folder. Windowed tests need an X server: a private
# Xvfb is started for them and its display handed over in
# QUARRY_TEST_DISPLAY (headless tests never look at it, so they stay headless).
#   scripts/run-tests.sh <build-dir> [ctest args...]
set -euo pipefail
build=${1:?build folder}; shift

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    # However busy the machine, Xvfb is up within two minutes.
    for _ in $(seq 1 1200); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export QUARRY_TEST_DISPLAY=":$n"
      break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
fi
[ -n "${QUARRY_TEST_DISPLAY:-}" ] || echo "run-tests: no Xvfb, windowed tests will be skipped"

# Nothing here may reach a real display or sound card.
unset DISPLAY WAYLAND_DISPLAY
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

ctest --test-dir "$build" --output-on-failure "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it on its default store
# (created with the system's reference rows on the first start).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/setup

BUILD_DIR=build-release
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lumora lumora-admin

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
No display found: the desktop program needs one (start it from a desktop session, or
under a virtual display with: xvfb-run -a ./run.sh).
Without a display use the headless tool, for example:
  $BUILD_DIR/src/cli/lumora-admin init
  $BUILD_DIR/src/cli/lumora-admin info
MSG
  exit 1
fi

exec "$BUILD_DIR/src/app/lumora" "$@"

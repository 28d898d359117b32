#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it on its default store
# (created with the system's reference rows on the first start, when it may be filled with a
# small set of demo data).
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

# A first start on an empty store: offer a small demo business to click through (asked only
# when someone is at the terminal to answer).
ADMIN="$BUILD_DIR/src/cli/lumora-admin"
store_args=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --data|--store) store_args+=("${args[i]}" "${args[i + 1]:-}"); i=$((i + 1)) ;;
    --data=*|--store=*) store_args+=("${args[i]}") ;;
  esac
done
if "$ADMIN" "${store_args[@]}" demo-data --check >/dev/null 2>&1; then
  if [ -t 0 ]; then
    answer=""
    read -r -p "Fill the new store with a small set of demo data? [y/N] " answer || true
    case "$answer" in
      [yY]|[yY][eE][sS])
        "$ADMIN" "${store_args[@]}" demo-data --scale small \
          || echo "The demo data was not loaded; the program starts on the empty store." >&2 ;;
    esac
  else
    # Nobody at a terminal to answer: say so, and how to load it later.
    cat >&2 <<MSG
The store is empty and there is no terminal to ask whether to fill it with demo data, so it
starts empty. To load a small demo business (while the program is not running):
  $ADMIN ${store_args[*]} demo-data --scale small
MSG
  fi
fi

exec "$BUILD_DIR/src/app/lumora" "$@"

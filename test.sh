#!/usr/bin/env bash
# Installs what is missing, builds, starts throwaway test peers on loopback (PostgreSQL, FTP,
# SMTP), runs every test (the store tests on SQLite and on PostgreSQL) and stops the peers.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/setup

BUILD_DIR=${LUMORA_TEST_BUILD_DIR:-build}
JOBS=${LUMORA_JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

source scripts/test-peers.sh
trap stop_peers EXIT
start_peers

# A crashing test is reported at once: Qt Test's stack dump forks inside its crash handler and
# can deadlock there, leaving the run to wait for its timeout.
export QTEST_DISABLE_STACK_DUMP=1
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs every test.
#   ./test.sh            release build with debug info, all tests
#   NUSK_SANITIZE=0 ./test.sh   skip the sanitizer pass
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
nusk_install_missing

jobs=$(nproc 2>/dev/null || echo 4)

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
}

build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${NUSK_SANITIZE:-1}" = "1" ]; then
  echo "== tests again under AddressSanitizer and UndefinedBehaviorSanitizer =="
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DNUSK_SANITIZE=ON
fi

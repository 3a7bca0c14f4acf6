#!/usr/bin/env bash
# Builds the suite and starts one of its programs on a sample data folder.
#   ./run.sh [lirvane|quarno|raxo]      (default: quarno)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
program=${1:-quarno}

case "$program" in
  quarno) ;;
  lirvane|raxo)
    echo "$program is not built yet." >&2
    exit 1 ;;
  *)
    echo "usage: ./run.sh [lirvane|quarno|raxo]" >&2
    exit 2 ;;
esac

source scripts/deps.sh
nusk_install_missing

cmake -S . -B build -G Ninja >/dev/null
# Only what this run needs: the program and the maker of the sample folder
# (the tests are built by ./test.sh).
cmake --build build --target Quarno nusk_make_project

# The sample data folder: per chart of accounts a small project and one with
# the full table catalogue. Samples missing from the folder are made; those
# there are kept as they are (the user's work on them included).
data="$root/data"
mkdir -p "$data"
build/bin/nusk_make_project "$data"

# Quarno keeps the last opened path in the INI file named after it, beside it.
# The first run points it at the sample folder; later runs keep the user's
# last choice.
# (Builds before the program took its delivered name kept it as quarno.INI.)
if [ -f build/bin/quarno.INI ] && [ ! -f build/bin/Quarno.INI ]; then
  mv build/bin/quarno.INI build/bin/Quarno.INI
fi
if [ ! -f build/bin/Quarno.INI ]; then
  printf '[PreviousPath]\r\nPath=%s/\r\n' "$data" > build/bin/Quarno.INI
fi

exec build/bin/Quarno

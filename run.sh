#!/usr/bin/env bash
# Builds the suite and starts one of its programs on a sample data folder.
#   ./run.sh [lirvane|quarno|raxo]      (default: lirvane)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
program=${1:-lirvane}

case "$program" in
  lirvane|quarno|raxo) ;;
  *)
    echo "usage: ./run.sh [lirvane|quarno|raxo]" >&2
    exit 2 ;;
esac

source scripts/deps.sh
nusk_install_missing

cmake -S . -B build -G Ninja >/dev/null

# The sample data folder: per chart of accounts a small project and one with
# the full table catalogue. Samples missing from the folder are made; those
# there are kept as they are (the user's work on them included).
data="$root/data"
make_samples() {
  mkdir -p "$data"
  build/bin/nusk_make_project "$data"
}

if [ "$program" = lirvane ]; then
  # Only what this run needs: the program (with its workbook templates), the
  # maker of the sample folder and the tool that points the folder settings
  # at it (the tests are built by ./test.sh).
  cmake --build build --target Lirvane nusk_make_project nusk_lirvane_folders
  make_samples
  # Exported workbooks go to the folder beside the data folder.
  workbooks="$root/workbooks"
  mkdir -p "$workbooks"
  # Lirvane keeps its two folders in the user's settings store
  # (~/.config/Nusk/registry.txt). The first run points them at the sample
  # folders; later runs keep the user's choice.
  build/bin/nusk_lirvane_folders "$data" "$workbooks"
  exec build/bin/Lirvane
fi

if [ "$program" = raxo ]; then
  # The program, the maker of the sample templates and the tool that points
  # the folder settings at the sample folders.
  cmake --build build --target Raxo nusk_make_rtf_templates nusk_raxo_folders nusk_make_project nusk_make_master
  make_samples
  # The sample templates are made on the first run only: later runs keep the
  # folder as the user left it.
  templates="$root/report-templates"
  if [ ! -d "$templates" ]; then
    build/bin/nusk_make_rtf_templates "$templates"
  fi
  reports="$root/reports"
  mkdir -p "$reports"
  # The master database of the reference variables, beside the program; an
  # existing one is kept (the user's catalogue is in it).
  if [ ! -f build/bin/raxo.mst ]; then
    build/bin/nusk_make_master build/bin/raxo.mst
  fi
  # Raxo keeps its folders in the user's settings store; the first run points
  # them at the sample folders, later runs keep the user's choice.
  build/bin/nusk_raxo_folders "$templates" "$data" "$reports"
  exec build/bin/Raxo
fi

# Only what this run needs: the program and the maker of the sample folder
# (the tests are built by ./test.sh).
cmake --build build --target Quarno nusk_make_project
make_samples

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

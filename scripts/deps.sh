#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the suite
# need, when any of them is missing. Sourced by test.sh and run.sh.

nusk_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  mdbtools-dev libmdb3
  libgsf-1-dev
  libgtest-dev googletest
  clang libclang-rt-14-dev
  python3 python3-xlrd python3-xlwt
  fonts-noto-cjk
  locales
)

# Locales the tests run under besides C and C.UTF-8 (the date and number
# texts of an import must not depend on them).
nusk_locales=(en_US.UTF-8 de_DE.UTF-8)

nusk_install_missing() {
  nusk_install_packages "$@" || return 1
  nusk_generate_locales
}

# Generates the locales of nusk_locales that the machine lacks.
nusk_generate_locales() {
  local have l sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  have=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8$/utf8/')
  for l in "${nusk_locales[@]}"; do
    if ! grep -qx "$(echo "$l" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8$/utf8/')" <<<"$have"; then
      echo "Generating locale $l"
      $sudo localedef -i "${l%%.*}" -f UTF-8 "$l" || return 1
    fi
  done
}

nusk_install_packages() {
  local missing=()
  local p
  for p in "${nusk_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || return 1
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

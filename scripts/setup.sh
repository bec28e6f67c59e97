#!/usr/bin/env bash
# Installs the Debian packages the project needs: build_packages to build the
# libraries and programs, run_packages for what they use at run time (fonts),
# test_packages for the tests, oracles and demo. Quiet and quick when
# everything is already there; works as root or through sudo.
#   XLS_SETUP=build  installs only build_packages and run_packages.
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config ninja-build
  libgsf-1-dev libglib2.0-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev
  libgtk-3-dev libcurl4-openssl-dev libcups2-dev
)
run_packages=(
  fonts-ipafont fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-urw-base35 fonts-dejavu-core
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  python3 python3-xlrd python3-olefile python3-xlwt
  gnumeric libreoffice-calc-nogui
  locales poppler-utils cups-daemon
  xvfb xauth xdotool time desktop-file-utils
)

packages=("${build_packages[@]}" "${run_packages[@]}")
if [ "${XLS_SETUP:-all}" != build ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Commands that change the system: directly as root, else through sudo.
as_root=()
need_root() {
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "setup: need root or sudo (without a password) to $1" >&2
    return 1
  fi
}

if ((${#missing[@]})); then
  if ! need_root "install: ${missing[*]}"; then
    echo "setup: install them by hand: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Japanese locale for the oracles that write code page 932 files.
if [ "${XLS_SETUP:-all}" != build ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
  if need_root "make the ja_JP.UTF-8 locale"; then
    if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
      if grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        "${as_root[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
      else
        echo 'ja_JP.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
      fi
    fi
    "${as_root[@]}" locale-gen >/dev/null 2>&1 || true
  fi
fi

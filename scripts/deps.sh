#!/usr/bin/env bash
# Installs the Debian packages a task needs when they are missing:
#   scripts/deps.sh run     building and starting paint
#   scripts/deps.sh test    building and running every test
#   scripts/deps.sh bench   the speed report
#   scripts/deps.sh web     the browser build (emscripten) and its browser test
# The tasks with a browser test also install the npm packages pinned in
# package-lock.json (playwright-core, which drives Debian's Chromium).
set -euo pipefail
task=${1:-test}
cd "$(dirname "$0")/.."
# The interchange formats of picconv: libpng, giflib, libdeflate, libimagequant.
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgif-dev libdeflate-dev libimagequant-dev)
browser=0
case "$task" in
  run) ;;
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils python3-pil clang libclang-rt-14-dev
                   strace emscripten chromium imagemagick brotli)
        browser=1 ;;
  bench) packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps python3-pil imagemagick hyperfine libx11-dev) ;;
  web) packages=(cmake make python3 emscripten chromium brotli)
       browser=1 ;;
  *) echo "deps.sh: unknown task $task" >&2; exit 2 ;;
esac
# Node.js and npm may come from elsewhere than Debian; Debian's when there are none.
if [ "$browser" -eq 1 ] && ! { command -v node >/dev/null && command -v npm >/dev/null; }; then
  packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo_cmd=(sudo)
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The pinned npm packages, again whenever the lock file changed.
if [ "$browser" -eq 1 ] && { [ ! -f node_modules/.package-lock.json ] ||
                             [ package-lock.json -nt node_modules/.package-lock.json ]; }; then
  echo "Installing the npm packages of package-lock.json"
  npm ci --ignore-scripts --no-audit --no-fund
fi

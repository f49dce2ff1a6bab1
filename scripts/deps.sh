#!/usr/bin/env bash
# Installs the Debian packages a task needs when they are missing:
#   scripts/deps.sh run     building and starting paint
#   scripts/deps.sh test    building and running every test
#   scripts/deps.sh bench   the speed report
set -euo pipefail
task=${1:-test}
packages=(build-essential cmake pkg-config libsdl2-dev)
case "$task" in
  run) ;;
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps python3-pil clang libclang-rt-14-dev) ;;
  bench) packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps python3-pil imagemagick hyperfine libx11-dev) ;;
  *) echo "deps.sh: unknown task $task" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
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

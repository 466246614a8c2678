# Sourced by the other scripts: installs the Debian packages that are missing, and nothing else.
# apt-get update runs first, and only when something has to be installed.

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installation des paquets manquants : ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Il faut être root (ou avoir sudo) pour installer : ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the program and its tests needs.
BUILD_PACKAGES=(g++ make cmake qt6-base-dev fonts-dejavu-core)

# What showing the window on an X11 desktop needs beyond Qt itself.
RUN_PACKAGES=(libxcb-cursor0)

# What taking screenshots under a virtual display needs.
SCREENSHOT_PACKAGES=(xvfb xauth x11-apps xdotool imagemagick)

# What the tests need beyond the build: setpriv runs the permission tests as an ordinary user.
TEST_PACKAGES=(util-linux)

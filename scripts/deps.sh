# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Sourced by the other scripts: installs the Debian packages that are missing, and nothing else.
# apt-get update runs first, and only when something has to be installed.

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if [ "$(in_english dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # Without root, sudo is used only where it needs no password; otherwise the command to run
    # is named and the script stops.
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo=(sudo)
    else
      echo "Paquets manquants : ${missing[*]}" >&2
      echo "Installez-les en root, puis relancez ce script :" >&2
      echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installation des paquets manquants : ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # samba is installed for the tests' own SMB server alone: on a machine run by systemd its
  # package starts and enables its servers, which this machine did not ask for.
  if [[ " ${missing[*]} " == *" samba "* ]] && [ -d /run/systemd/system ]; then
    echo "Les serveurs de samba, installé pour les tests seuls, sont arrêtés et désactivés."
    "${sudo[@]}" systemctl disable --now smbd nmbd samba-ad-dc >/dev/null 2>&1 || true
  fi
}

# Runs a tool whose words a script reads, in English whatever the builder's language: objdump,
# apt, dpkg, tar, reuse, Wine's reg and cmd speak the user's, and a French builder's objdump
# writes « Nom DLL », not « DLL Name ». LANGUAGE goes too, as gettext heeds it even in C.UTF-8.
# Tools made for machines (dpkg-query -f, git --porcelain, apt-get indextargets --format) need
# it not.
in_english() { env -u LANGUAGE LC_ALL=C.UTF-8 "$@"; }

# Runs a command, or a function of the calling script, as a French builder's desktop does: LANG
# and LANGUAGE French, and no LC_* variable left to keep a category (messages, numbers…) in
# another language.
in_french() {
  (
    for name in $(compgen -e); do [[ $name == LC_* ]] && unset "$name"; done
    export LANG=fr_FR.UTF-8 LANGUAGE=fr
    "$@"
  )
}

# Makes sure that the French locale fr_FR.UTF-8 exists, generating it where this user may, and
# that a tool then speaks French in it; stops saying why otherwise. For the builds that must
# prove that nothing depends on the builder's language.
ensure_french_locale() {
  if ! grep -qixE 'fr_FR\.utf-?8' <<<"$(in_english locale -a 2>/dev/null)"; then
    ensure_packages locales
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
      if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo=(sudo)
      else
        echo "La locale fr_FR.UTF-8 manque, et seul root peut la créer :" \
          "sudo localedef -i fr_FR -c -f UTF-8 -A /usr/share/locale/locale.alias fr_FR.UTF-8" >&2
        exit 1
      fi
    fi
    echo "Création de la locale fr_FR.UTF-8 (localedef)."
    "${sudo[@]}" localedef -i fr_FR -c -f UTF-8 -A /usr/share/locale/locale.alias fr_FR.UTF-8 ||
      { echo "localedef n'a pas pu créer la locale fr_FR.UTF-8." >&2; exit 1; }
  fi
  # binutils, whose words the Windows build once read, as a French builder's speaks. Its words
  # are read whole before they are searched: « grep -q » on a pipe stops at the first match, and
  # the writer, cut off, would fail the pipeline under pipefail.
  local said
  said="$(in_french objdump --help 2>&1)" || true
  if ! grep -q 'fichier(s)' <<<"$said"; then
    echo "Dans la locale fr_FR.UTF-8, objdump ne parle pas français (« ${said%%$'\n'*} ») :" \
      "ses traductions (/usr/share/locale/fr/LC_MESSAGES/binutils.mo) manquent-elles ? Une" \
      "construction dite française ne le serait pas." >&2
    exit 1
  fi
}

# Where the builds of the sources at $1 go, in BUILDS: the checkout itself, as usual. A path with
# « # » CMake 3.25 takes only with Ninja and a build folder elsewhere (its Makefiles read « # » as
# a comment, and its test targets refuse it in a build folder's path): the builds then go to the
# user's cache, with Ninja. A path with « ; » CMake cannot take at all, whatever the build folder:
# refused, saying what to do.
place_builds() {
  local sources="$1"
  case "$sources" in
  *';'*)
    echo "CMake ne sait pas construire des sources dont le chemin contient « ; » ($sources) :" \
      "placez le dépôt dans un dossier dont le chemin n'en a pas." >&2
    exit 1
    ;;
  *'#'*)
    ensure_packages ninja-build
    export CMAKE_GENERATOR=Ninja
    BUILDS="${XDG_CACHE_HOME:-$HOME/.cache}/varnel-entier/constructions/$(printf '%s' "$sources" |
      sha256sum | cut -c1-16)"
    mkdir -p "$BUILDS"
    echo "Le chemin des sources contient « # » : constructions dans $BUILDS, avec Ninja." >&2
    ;;
  *) BUILDS="$sources" ;;
  esac
}

# Whether warnings stop the tests' builds, ON or OFF, in WERROR. They do on the releases CI proves
# (Debian 12 and 13). Elsewhere (Debian testing, Ubuntu…) a newer Qt or compiler warns of what
# these releases do not: the warnings are shown, the build goes on, and this is said once.
# VARNEL_WERROR=ON or OFF decides instead.
choose_werror() {
  if [ -n "${VARNEL_WERROR:-}" ]; then
    WERROR="$VARNEL_WERROR"
    return
  fi
  local system="" version=""
  if [ -r /etc/os-release ]; then
    system="$(. /etc/os-release && echo "${ID:-}")"
    version="$(. /etc/os-release && echo "${VERSION_CODENAME:-${VERSION_ID:-}}")"
  fi
  case "$system/$version" in
  debian/bookworm | debian/trixie) WERROR=ON ;;
  *)
    WERROR=OFF
    echo "Système ${system:-inconnu} ${version:-} : la CI n'éprouve pas celui-ci, les avertissements" \
      "du compilateur s'affichent sans arrêter la construction (VARNEL_WERROR=ON pour qu'ils" \
      "l'arrêtent)." >&2
    ;;
  esac
}

# The program's version, as CMakeLists.txt declares it.
project_version() {
  sed -n 's/^project(VarnelEntier VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt"
}

# Debian's own build flags with every hardening feature (what dpkg-buildflags gives a package
# built with hardening=+all), as CMake options, with Debian's build type None so that CMake adds
# no optimisation of its own: the release builds (package, release) take them. Without the
# folder they give to -ffile-prefix-map (none for a path with a space or an apostrophe):
# CMakeLists.txt gives the folders itself, quoted, so that the flags are the same everywhere.
debian_flags() {
  local CPPFLAGS CXXFLAGS LDFLAGS
  eval "$(cd "$1" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh |
    grep -E '^export (CPPFLAGS|CXXFLAGS|LDFLAGS)=')"
  CXXFLAGS="$(sed -E 's/ ?-f(file|debug|macro)-prefix-map=[^ ]*//g' <<<"$CXXFLAGS")"
  DEBIAN_CMAKE_FLAGS=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS"
    "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS")
}

# The moment the release is dated: SOURCE_DATE_EPOCH when it is set, else the start (UTC) of the day
# of CHANGELOG.md's newest entry, in a checkout and in an unpacked source tarball alike. File
# times in every archive are set to it, so that the same sources give the same bytes.
release_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    return
  fi
  local day
  day="$(sed -n 's/^## [0-9.]* — \([0-9-]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CHANGELOG.md" | head -n 1)"
  date -u -d "$day 00:00" +%s
}

# What building the program and its tests needs; libacl keeps a replaced file's access control
# list, libmount reads the mount table without asking the file systems anything.
BUILD_PACKAGES=(g++ make cmake pkg-config qt6-base-dev libacl1-dev libmount-dev fonts-dejavu-core)

# What showing the window on an X11 desktop needs beyond Qt itself.
RUN_PACKAGES=(libxcb-cursor0)

# What taking screenshots under a virtual display needs.
SCREENSHOT_PACKAGES=(xvfb xauth x11-apps x11-utils xdotool imagemagick)

# A GNOME-like desktop for the screenshot that shows the window as users see it: a window
# manager, the GTK platform theme and GNOME's interface font.
DESKTOP_PACKAGES=(openbox qt6-gtk-platformtheme fonts-cantarell)

# What building, testing and packaging the Windows program needs: the MinGW-w64 cross compiler,
# Wine to run it, Xvfb and xdotool to use its window and Xlib to ask it whether it answers, what
# building Qt from Debian's source package needs, zip for the archive, NSIS for the installer,
# and Wine's own fonts (Tahoma's stand-in), which a Windows program expects.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xdotool x11-utils imagemagick
  libx11-dev ninja-build perl python3 dpkg-dev zip unzip nsis fontconfig fonts-wine)

# What checking the Debian package needs: Debian's own checker and hardening-check, AppStream's
# validator, and what a desktop reads a file's type with.
PACKAGE_PACKAGES=(dpkg-dev desktop-file-utils man-db lintian devscripts appstream
  shared-mime-info xdg-utils libglib2.0-bin)

# What starting the program as a desktop does needs: the accessibility bus and its Python
# bindings (what screen readers read), a D-Bus session, gio (GNOME's launcher) and the desktop
# entry's validator.
LAUNCH_PACKAGES=(python3-pyatspi at-spi2-core dbus-bin dbus-daemon libglib2.0-bin
  desktop-file-utils)

# What the tests need beyond the build: setpriv runs the permission tests as an ordinary user;
# libfuse3 makes the slow and dead shares the window is tried beside;
# setfacl and setfattr give a saved file an access control list and extended attributes; reuse
# checks that every file says its copyright and licence; the fonts are those the captions are
# checked with.
TEST_PACKAGES=(util-linux acl attr reuse fonts-dejavu-core fonts-cantarell fonts-noto-core
  fonts-liberation2 libfuse3-dev)

# The media users carry files on, through Debian's own drivers, which the tests and the bench
# mount on loop devices in a mount namespace of their own: exFAT and FAT32 USB sticks, an NTFS
# disk shared with Windows, an SSH share served by this machine's SFTP server, and an SMB share
# served by smbd on the loopback of a network namespace of their own (iproute2 brings it up) and
# mounted with rclone, as users mount a NAS.
MEDIA_PACKAGES=(exfat-fuse exfatprogs fusefat dosfstools ntfs-3g sshfs openssh-sftp-server
  samba rclone iproute2)
TEST_PACKAGES+=("${MEDIA_PACKAGES[@]}")

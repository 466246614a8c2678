# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Sourced by the other scripts: installs the Debian packages that are missing, and nothing else.
# apt-get update runs first, and only when something has to be installed.

# The command prefix that installs packages as this user may: nothing for root, sudo where it asks
# no password; otherwise the command to run is named and 1 returned.
installer_prefix() { # PACKAGES THAT WOULD BE INSTALLED...
  INSTALLER=()
  [ "$(id -u)" -eq 0 ] && return 0
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    INSTALLER=(sudo)
    return 0
  fi
  echo "Paquets manquants : $*" >&2
  echo "Installez-les en root, puis relancez ce script :" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends $*" >&2
  return 1
}

# Whether a package is installed.
installed() { [ "$(in_english dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

apt_updated=0
apt_update() {
  [ "$apt_updated" = 1 ] && return 0
  "${INSTALLER[@]}" apt-get update -qq
  apt_updated=1
}

apt_install() { # PACKAGES...
  DEBIAN_FRONTEND=noninteractive "${INSTALLER[@]}" apt-get install -y -qq --no-install-recommends "$@"
  # samba is installed for the tests' own SMB server alone: on a machine run by systemd its
  # package starts and enables its servers, which this machine did not ask for.
  if [[ " $* " == *" samba "* ]] && [ -d /run/systemd/system ]; then
    echo "Les serveurs de samba, installé pour les tests seuls, sont arrêtés et désactivés."
    "${INSTALLER[@]}" systemctl disable --now smbd nmbd samba-ad-dc >/dev/null 2>&1 || true
  fi
}

# Installs the packages without which nothing builds or runs: one that cannot be had stops the
# script, named by apt.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    installed "$pkg" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  installer_prefix "${missing[@]}" || return 1
  echo "Installation des paquets manquants : ${missing[*]}"
  apt_update
  apt_install "${missing[@]}"
}

# The release this machine runs, as its users name it: « Debian forky ».
release_name() {
  local name="" version=""
  if [ -r /etc/os-release ]; then
    name="$(. /etc/os-release && echo "${NAME:-}")"
    version="$(. /etc/os-release && echo "${VERSION_CODENAME:-${VERSION_ID:-}}")"
  fi
  name="${name%% GNU/Linux}"
  echo "${name:-ce système}${version:+ $version}"
}

# Whether the release offers a package to install (testing loses packages for their bugs, and
# gets them back later).
offered() {
  local policy
  policy="$(in_english apt-cache policy "$1" 2>/dev/null)" || return 1
  grep -q '^  Candidate: ' <<<"$policy" && ! grep -q '^  Candidate: (none)' <<<"$policy"
}

# Installs the packages that only some cases need, given as « PACKAGE|the cases that need it ».
# One the release lacks, or that does not install there, is named in one line, with the cases
# that will not be tried, and the script goes on: those cases show as not run (and fail where
# every case must run, VARNEL_TESTS_OBLIGATOIRES=1).
ensure_optional_packages() {
  local missing=() entry pkg
  for entry in "$@"; do
    pkg="${entry%%|*}"
    installed "$pkg" || missing+=("$entry")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local names=()
  for entry in "${missing[@]}"; do names+=("${entry%%|*}"); done
  installer_prefix "${names[@]}" || return 1
  apt_update
  local offer=() lacking=()
  for entry in "${missing[@]}"; do
    if offered "${entry%%|*}"; then offer+=("$entry"); else lacking+=("$entry"); fi
  done
  if [ ${#offer[@]} -gt 0 ]; then
    names=()
    for entry in "${offer[@]}"; do names+=("${entry%%|*}"); done
    echo "Installation des paquets manquants : ${names[*]}"
    # Together first; where that fails (a package that testing offers but cannot install), one
    # at a time, so that one alone is left out.
    if ! apt_install "${names[@]}" 2>/dev/null; then
      for entry in "${offer[@]}"; do
        apt_install "${entry%%|*}" >/dev/null 2>&1 || lacking+=("$entry")
      done
    fi
  fi
  local release
  release="$(release_name)"
  for entry in "${lacking[@]}"; do
    echo "$release n'offre pas le paquet ${entry%%|*} (ou il ne s'y installe pas) ; cas non" \
      "essayés, marqués [not run here] : ${entry#*|}." >&2
  done
  return 0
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

# Whether warnings stop the tests' builds, ON or OFF, in WERROR. They do on the releases CI holds
# to them (Debian 12 and 13). Elsewhere (Debian testing, which CI tries too, Ubuntu…) a newer Qt
# or compiler may warn of what these releases do not: the warnings are shown, the build goes on,
# and this is said once. VARNEL_WERROR=ON or OFF decides instead.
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
    echo "Système ${system:-inconnu} ${version:-} : les avertissements du compilateur" \
      "s'affichent sans arrêter la construction, comme la CI le fait hors de Debian 12 et 13" \
      "(VARNEL_WERROR=ON pour qu'ils l'arrêtent)." >&2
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

# What the tests need beyond the build, without which the suite does not build or run:
# setpriv runs the permission tests as an ordinary user; libfuse3 makes the slow and dead shares
# the window is tried beside; setfacl and setfattr give a saved file an access control list and
# extended attributes.
TEST_PACKAGES=(util-linux acl attr libfuse3-dev)

# The media users carry files on, through Debian's own drivers, which the tests and the bench
# mount on loop devices in a mount namespace of their own: exFAT and FAT32 USB sticks, an NTFS
# disk shared with Windows, an SSH share served by this machine's SFTP server, and an SMB share
# served by smbd on the loopback of a network namespace of their own (iproute2 brings it up) and
# mounted with rclone, as users mount a NAS. Each with the cases that need it.
MEDIA_PACKAGES=(
  "exfat-fuse|la clé exFAT et la clé retirée (tst_media)"
  "exfatprogs|la clé exFAT et la clé retirée (tst_media)"
  "fusefat|la clé FAT32 (tst_media)"
  "dosfstools|la clé FAT32 (tst_media)"
  "ntfs-3g|le disque NTFS (tst_media)"
  "sshfs|le partage SSH (tst_media)"
  "openssh-sftp-server|le partage SSH (tst_media)"
  "samba|le partage SMB (tst_media)"
  "rclone|le partage SMB (tst_media)"
  "iproute2|le partage SMB (tst_media)"
)

# What only some checks need, each with the cases that need it: reuse checks that every file
# says its copyright and licence; the fonts are those the captions are checked with.
OPTIONAL_TEST_PACKAGES=(
  "reuse|la vérification des copyrights et licences (scripts/licence-check)"
  "fonts-cantarell|les légendes en Cantarell (tst_highdpi)"
  "fonts-noto-core|les légendes en Noto Sans (tst_highdpi)"
  "fonts-liberation2|les légendes en Liberation Sans (tst_highdpi)"
  "${MEDIA_PACKAGES[@]}"
)

# Everything the suite needs: what it cannot do without, then what some cases need.
ensure_test_packages() {
  ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "$@" &&
    ensure_optional_packages "${OPTIONAL_TEST_PACKAGES[@]}"
}

# The packages alone, for the scripts that name what they install.
package_names() { # "PACKAGE|…"...
  local entry
  for entry in "$@"; do echo "${entry%%|*}"; done
}

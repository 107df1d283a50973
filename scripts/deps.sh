# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian 12 packages that building, running and testing Velumin need: one list for every
# script. Add a package to the list where its group is; the scripts install whatever is missing.
# Sourced, not run.

VELUMIN_PACKAGES=(
  # tool chain
  build-essential g++ clang clang-format cmake ninja-build pkg-config git locales
  # libraries
  qt6-base-dev qt6-base-dev-tools libxcb1-dev
  # Qt's own texts in Chinese (the program loads them; the widget tests check a button)
  qt6-translations-l10n
  libsqlite3-dev unixodbc unixodbc-dev odbcinst libsqliteodbc libfreexl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfontconfig-dev
  # fonts for the Chinese and Japanese texts of the window; a second Japanese face for the tests
  # that choose faces by language
  fonts-noto-cjk fonts-ipaexfont-gothic
  # workbook tools used by the tests
  python3 python3-xlrd python3-xlwt python3-olefile
  # setfacl, to give a test workbook an access list
  acl
  # the real window under a virtual display
  xvfb xauth openbox xdotool x11-utils imagemagick
  # reference glyphs from another renderer, and the window's texts through the accessibility tree
  pango1.0-tools dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # the window on Wayland: a headless compositor with XWayland, Qt's wayland platform, a virtual
  # keyboard and screenshots there
  sway xwayland qt6-wayland wtype grim
  # the install tree and the .deb: validators of the desktop entry and the metainfo, man, and
  # dpkg-shlibdeps (dpkg-dev) and file, which CPack needs to work out the package's dependencies
  desktop-file-utils appstream man-db dpkg-dev file
  # the packager's checks: lintian on the .deb, reuse on the licensing of every file; the source
  # tarball is compressed with xz
  lintian reuse xz-utils
)

# The Windows build (scripts/windows.sh), which also runs on its own: CMake, the MinGW-w64 cross
# compiler, Wine to run its tests, tclsh and dpkg-source to make SQLite from Debian's source package
# (of the version and with the options libsqlite3-0 has; python3 reads them), GoogleTest's sources;
# the window under Wine on a virtual display with the Chinese and Japanese faces, driven by xdotool,
# its marks read by xlrd; NSIS for the installer.
VELUMIN_WINDOWS_PACKAGES=(
  cmake ninja-build libsqlite3-0 python3 locales g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 tcl dpkg-dev googletest
  xvfb openbox xdotool x11-utils imagemagick fonts-noto-cjk fonts-ipaexfont-gothic python3-xlrd python3-xlwt python3-olefile nsis
)

# Installs the packages that are not installed yet (with sudo when not root): the ones named, or
# else VELUMIN_PACKAGES.
velumin_install_deps() {
  local missing=() p
  [ $# -gt 0 ] || set -- "${VELUMIN_PACKAGES[@]}"
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q || return 1
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

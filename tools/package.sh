#!/usr/bin/env bash
# Makes the Debian package build/release/dirsurvey_VERSION_ARCH.deb: a release build, then
# cpack -G DEB, which installs the stripped binary, the manual page, the changelog and the
# copyright notice into the package and has dpkg-shlibdeps find the libraries it links
# (libsdl2-2.0-0, which only --window loads, is recommended in CMakeLists.txt). The test
# InstallTest.DebianPackageIsLintianClean checks the same package with lintian. Install it with
#   sudo apt install ./build/release/dirsurvey_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
dirsurvey_install_missing "${DIRSURVEY_PACKAGES[@]}" dpkg-dev
dirsurvey_build release
(cd build/release && cpack -G DEB)
ls build/release/dirsurvey_*.deb

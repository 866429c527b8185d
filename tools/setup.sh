# Shared set-up of ./run and ./test: installs what a fresh Debian machine lacks.
# Sourced, not run.

# Debian packages that building and running the program need (./run): the compiler and CMake,
# the libraries' headers, the console fonts of the pictures and the window, GoogleTest and
# libX11's headers, without which the dev preset does not configure, and lld, which links the
# program with the code its start runs side by side.
DIRSURVEY_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libpng-dev zlib1g-dev
  libgtest-dev libx11-dev nlohmann-json3-dev console-setup-linux libsdl2-dev
  libarchive-dev libvhdi-dev libvmdk-dev libqcow-dev libbfio-dev libdsk4-dev lld)

# What the tests, the benchmarks and the package add (./test): the format and lint tools, the
# terminal, the X server and the tools that drive and read the window, the tools that make
# images, the package's tools, and clang with libFuzzer for the fuzz targets.
DIRSURVEY_TEST_PACKAGES=(clang-format clang-tidy tmux mtools dosfstools jq groff-base
  xvfb xdotool imagemagick lintian dpkg-dev
  libdsk-utils qemu-utils xorriso genisoimage zstd p7zip-full zip bzip2 xz-utils lzip parallel
  clang libclang-rt-dev)

# What the browser edition's build (Emscripten, which needs acorn) and its tests (headless
# Chromium driven by Selenium from Debian's own python3) add.
DIRSURVEY_WEB_PACKAGES=(emscripten node-acorn chromium chromium-driver python3-selenium)

dirsurvey_install_missing() {
  # One question to dpkg for all of them: which are installed.
  local -A installed=()
  local package status
  while read -r status package; do
    [ "$status" = ii ] && installed[$package]=1
  done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null || true)
  local missing=()
  for package in "$@"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]} ..." >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # Other builds on the machine may hold apt's lock for a while: wait for it.
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq >&2 &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      "${missing[@]}" >&2
}

# Configures PRESET when needed and builds the dirsurvey program alone (not the tests and
# benchmarks), with the build's own progress lines on standard error and nothing when it is
# up to date.
dirsurvey_build_program() {
  local preset=$1
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >&2 || return 1
  fi
  cmake --build --preset "$preset" --target dirsurvey |
    { grep --line-buffered -v -e '^ninja: no work to do\.$' \
        -e '^\[0/[0-9]*\] Re-checking globbed directories\.\.\.$' >&2 || true; }
  return "${PIPESTATUS[0]}"
}

# Configures (when needed) and builds one CMake preset quietly; shows the log on failure.
dirsurvey_build() {
  local preset=$1 log
  log=$(mktemp)
  if ! { [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >"$log" 2>&1; } ||
     ! cmake --build --preset "$preset" >>"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

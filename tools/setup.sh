# Shared set-up of ./run and ./test: installs what a fresh Debian machine lacks.
# Sourced, not run.

# Debian packages the build, the program and the tests need.
DIRSURVEY_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libpng-dev zlib1g-dev
  libgtest-dev clang-format clang-tidy console-setup-linux tmux mtools dosfstools nlohmann-json3-dev jq
  groff-base
  libsdl2-dev libx11-dev xvfb xdotool imagemagick lintian dpkg-dev
  libarchive-dev libvhdi-dev libvmdk-dev libqcow-dev libbfio-dev libdsk4-dev
  libdsk-utils qemu-utils xorriso genisoimage zstd p7zip-full zip bzip2 xz-utils lzip parallel)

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

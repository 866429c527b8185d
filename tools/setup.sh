# Shared set-up of ./run and ./test: installs what a fresh Debian machine lacks.
# Sourced, not run.

# Debian packages the build, the program and the tests need.
DIRSURVEY_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libpng-dev zlib1g-dev
  libgtest-dev clang-format console-setup-linux tmux mtools dosfstools nlohmann-json3-dev jq
  groff-base
  libsdl2-dev libx11-dev xvfb xdotool imagemagick
  libarchive-dev libvhdi-dev libvmdk-dev libqcow-dev libbfio-dev libdsk4-dev
  libdsk-utils qemu-utils xorriso genisoimage zstd p7zip-full zip bzip2 xz-utils lzip parallel)

# What the browser edition's build (Emscripten, which needs acorn) and its tests (headless
# Chromium driven by Selenium from Debian's own python3) add.
DIRSURVEY_WEB_PACKAGES=(emscripten node-acorn chromium chromium-driver python3-selenium)

dirsurvey_install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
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

// libSDL2 opened with dlopen and its functions found with dlsym, once for the process. The
// library is never closed: SDL may leave threads and exit handlers behind after SDL_Quit.
#include "app/window/sdl_library.h"

#include <dlfcn.h>

#include <cstdlib>

#include "pc/printable_text.h"

namespace app {
namespace {

constexpr char kLibraryFile[] = "libSDL2-2.0.so.0";
constexpr char kPackage[] = "libsdl2-2.0-0";

SdlLibrary table;
void* handle = nullptr;

// The file to load. DIRSURVEY_SDL_LIBRARY is for tests only: it names another file in its
// place (a missing one, or a library without SDL's functions), so that a test can see what a
// machine without SDL2 is told.
const char* LibraryFile() {
  const char* file = std::getenv("DIRSURVEY_SDL_LIBRARY");
  return file != nullptr && *file != '\0' ? file : kLibraryFile;
}

// Fills the table; "" when every function is there, otherwise why not.
std::string Load() {
  const char* file = LibraryFile();
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return std::string("--window needs the SDL2 library (Debian package ") + kPackage + "): " +
           pc::PrintableText(reason != nullptr ? reason : std::string("cannot load ") + file);
  }
  SdlLibrary loaded;
#define DIRSURVEY_SDL_LOOK_UP(name)                                                        \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, "SDL_" #name));     \
  if (loaded.name == nullptr) {                                                            \
    return std::string("--window needs SDL_" #name ", which ") + pc::PrintableText(file) + \
           " does not have (Debian package " + kPackage + ", version 2.0.12 or later)";    \
  }
  DIRSURVEY_SDL_FUNCTIONS(DIRSURVEY_SDL_LOOK_UP)
#undef DIRSURVEY_SDL_LOOK_UP
  table = loaded;
  handle = library;
  return "";
}

}  // namespace

bool LoadSdlLibrary(std::string* error) {
  static const std::string kFailure = Load();
  if (!kFailure.empty()) *error = kFailure;
  return kFailure.empty();
}

const SdlLibrary& Sdl() {
  return table;
}

void* SdlFunction(const char* name) {
  return handle != nullptr ? dlsym(handle, name) : nullptr;
}

}  // namespace app

// libncursesw opened with dlopen and its names found with dlsym, once for the process. It is
// loaded into the global scope and looked up there, as a library linked at start would be:
// a library preloaded before it (a test's watch on the terminal calls) still comes first.
#include "app/terminal/curses_library.h"

#include <dlfcn.h>

#include <new>

#include "app/loaded_library.h"
#include "pc/printable_text.h"

namespace app {
namespace {

constexpr char kLibraryFile[] = "libncursesw.so.6";
constexpr char kPackage[] = "libncursesw6";

CursesLibrary table;

// Fills the table; "" when every name is there, otherwise why not.
std::string Load() {
  const std::string needs = std::string("the terminal display needs the library ") + kLibraryFile +
                            " (Debian package " + kPackage + ")";
  std::string reason;
  if (OpenLibrary(kLibraryFile, &reason, /*global=*/true) == nullptr) {
    // No room to map it: the run ends as any allocation failure does, and says so.
    if (reason.find("failed to map segment") != std::string::npos ||
        reason.find("annot allocate memory") != std::string::npos) {
      throw std::bad_alloc();
    }
    return needs + ": " + reason;
  }
  CursesLibrary loaded;
#define DIRSURVEY_CURSES_LOOK_UP(name)                                               \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(RTLD_DEFAULT, #name)); \
  if (loaded.name == nullptr) return needs + ", a version with " #name;
  DIRSURVEY_CURSES_FUNCTIONS(DIRSURVEY_CURSES_LOOK_UP)
  DIRSURVEY_CURSES_LOOK_UP(setupterm)
  DIRSURVEY_CURSES_LOOK_UP(del_curterm)
  DIRSURVEY_CURSES_LOOK_UP(tiparm)
  DIRSURVEY_CURSES_LOOK_UP(cur_term)
#undef DIRSURVEY_CURSES_LOOK_UP
  table = loaded;
  return "";
}

}  // namespace

bool LoadCursesLibrary(std::string* error) {
  static const std::string kFailure = Load();
  if (!kFailure.empty()) *error = kFailure;
  return kFailure.empty();
}

const CursesLibrary& Curses() {
  return table;
}

}  // namespace app

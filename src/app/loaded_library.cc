// dlopen and dlsym for the libraries loaded when needed. A library is never closed: what was
// made through it (a disk read by a container library) may live until the end of the run.
#include "app/loaded_library.h"

#include <dlfcn.h>

#include <cstdlib>

#include "pc/printable_text.h"

namespace app {

void* OpenLibrary(const char* file, std::string* reason, bool global) {
  const char* folder = std::getenv("DIRSURVEY_LIBRARY_FOLDER");
  const std::string path =
      folder != nullptr && *folder != '\0' ? std::string(folder) + "/" + file : file;
  // RTLD_LOCAL for the others: the container libraries each carry their own copies of the same
  // helper libraries under the same names, and each must call its own.
  void* library = dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (library == nullptr) {
    const char* said = dlerror();
    *reason = pc::PrintableText(said != nullptr ? said : "it cannot be loaded");
  }
  return library;
}

void* LibrarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

}  // namespace app

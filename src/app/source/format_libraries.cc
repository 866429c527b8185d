// The disk-format libraries opened with dlopen and their functions found with dlsym, each once
// for the process. A library is never closed: a disk read through it may live until the end.
#include "app/source/format_libraries.h"

#include <dlfcn.h>

#include <cstdlib>

#include "pc/printable_text.h"

namespace app {
namespace {

template <typename Table>
Table table;

// The file to load. DIRSURVEY_FORMAT_LIBRARIES is for tests only: a folder to load every
// library from in place of the system's, so that a test can see what a machine without one
// is told.
std::string LibraryFile(const char* file) {
  const char* folder = std::getenv("DIRSURVEY_FORMAT_LIBRARIES");
  return folder != nullptr && *folder != '\0' ? std::string(folder) + "/" + file : file;
}

// Fills the table; "" when every function is there, otherwise why not.
template <typename Table>
std::string Load() {
  const std::string file = LibraryFile(Table::kFile);
  const std::string needs = std::string("reading ") + Table::kReads + " needs the library " +
                            Table::kFile + " (Debian package " + Table::kPackage + ")";
  // RTLD_LOCAL: each library keeps its own copies of the helper libraries it was built with,
  // which the others bring too under the same names.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return needs + ": " + pc::PrintableText(reason != nullptr ? reason : "it cannot be loaded");
  }
  Table loaded;
  if (const char* missing = loaded.LookUp(library)) {
    return needs + ", a version with " + missing;
  }
  table<Table> = loaded;
  return "";
}

}  // namespace

void* LibrarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

template <typename Table>
bool LoadFormatLibrary(std::string* error) {
  static const std::string failure = Load<Table>();
  if (!failure.empty()) *error = failure;
  return failure.empty();
}

template <typename Table>
const Table& FormatLibrary() {
  return table<Table>;
}

#define DIRSURVEY_INSTANTIATE(Table)                    \
  template bool LoadFormatLibrary<Table>(std::string*); \
  template const Table& FormatLibrary<Table>();
DIRSURVEY_INSTANTIATE(ArchiveLibrary)
DIRSURVEY_INSTANTIATE(VhdiLibrary)
DIRSURVEY_INSTANTIATE(VmdkLibrary)
DIRSURVEY_INSTANTIATE(QcowLibrary)
DIRSURVEY_INSTANTIATE(DskLibrary)
#undef DIRSURVEY_INSTANTIATE

}  // namespace app

// Shared libraries that only some runs need, loaded the first time a run needs one: each is
// called through a table of the functions the program uses, filled with dlopen and dlsym, so
// that the other runs start without loading it and the libraries it brings. The library's
// header still gives the types, constants and the functions' signatures.
//
// A table is declared from a list of function names:
//
//   #define DIRSURVEY_PNG_FUNCTIONS(X) X(png_image_free) X(png_image_write_to_file)
//   DIRSURVEY_LIBRARY_TABLE(PngLibrary, DIRSURVEY_PNG_FUNCTIONS, "libpng16.so.16",
//                           "libpng16-16", "writing PNG pictures")
//
// and used as `if (!LoadLibraryTable<PngLibrary>(error)) ...;` then
// `LibraryTable<PngLibrary>().png_image_free(&image)`.
#pragma once

#include <string>

namespace app {

/// Opens `file` with dlopen, or the file of that name in the folder DIRSURVEY_LIBRARY_FOLDER
/// names when it is set (for tests only: a test points it at an empty folder to see what a
/// machine without the library is told). Returns nullptr with the loader's reason.
void* OpenLibrary(const char* file, std::string* reason);

/// dlsym's answer for `name` in `library`.
void* LibrarySymbol(void* library, const char* name);

#define DIRSURVEY_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;

#define DIRSURVEY_LIBRARY_LOOK_UP(name)                                   \
  name = reinterpret_cast<decltype(name)>(LibrarySymbol(library, #name)); \
  if (name == nullptr) return #name;

/// A table of pointers to the functions `functions` lists, in the library `file` of the Debian
/// package `package`, which a run needs for `needed_for` ("writing PNG pictures").
#define DIRSURVEY_LIBRARY_TABLE(Type, functions, file, package, needed_for)                \
  struct Type {                                                                            \
    static constexpr const char* kFile = file;                                             \
    static constexpr const char* kPackage = package;                                       \
    static constexpr const char* kNeededFor = needed_for;                                  \
    functions(DIRSURVEY_LIBRARY_POINTER) /* Fills the table from `library`: the first name \
                                            missing, else nullptr. */                      \
        const char* LookUp(void* library) {                                                \
      functions(DIRSURVEY_LIBRARY_LOOK_UP) return nullptr;                                 \
    }                                                                                      \
  };

namespace loaded_library {

template <typename Table>
inline Table table;

// Fills the table; "" when every function is there, otherwise why not, on one line.
template <typename Table>
std::string Load() {
  const std::string needs = std::string(Table::kNeededFor) + " needs the library " + Table::kFile +
                            " (Debian package " + Table::kPackage + ")";
  std::string reason;
  void* library = OpenLibrary(Table::kFile, &reason);
  if (library == nullptr) return needs + ": " + reason;
  Table loaded;
  if (const char* missing = loaded.LookUp(library)) return needs + ", a version with " + missing;
  table<Table> = loaded;
  return "";
}

}  // namespace loaded_library

/// Loads the library of `Table` the first time it is called; later calls give the first call's
/// answer. False with a one-line `error` naming the library, its package and what failed.
template <typename Table>
bool LoadLibraryTable(std::string* error) {
  static const std::string kFailure = loaded_library::Load<Table>();
  if (!kFailure.empty()) *error = kFailure;
  return kFailure.empty();
}

/// The table that LoadLibraryTable filled: only for use after it returned true.
template <typename Table>
const Table& LibraryTable() {
  return loaded_library::table<Table>;
}

}  // namespace app

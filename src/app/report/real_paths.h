// The real path behind each directory of the table: the names on the medium, found through the
// drive that mapped them to DOS names, written as UTF-8 text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pc/drives/drive.h"

namespace app {

/// A name from the medium as report text: valid UTF-8 as it is, every other byte as the four
/// characters \xNN (upper-case hex digits).
std::string EscapedName(std::string_view bytes);

/// Code page 437 text (a DOS name or path) as UTF-8.
std::string Cp437Text(std::string_view text);

/// Finds the real paths of DOS directories on one drive, reading each directory that leads to
/// one only once.
class RealPathMapper {
 public:
  explicit RealPathMapper(pc::Drive& drive) : drive_(drive) {}

  /// The real path, relative to the drive's root and separated by "/", of the directory at
  /// `dos_path` ("UTIL\BIN", code page 437; "" for the root, which is "."). Each component is
  /// the drive's real name of it, else its DOS name. Nothing when the drive has no such
  /// directory (any more).
  std::optional<std::string> RealPath(const std::string& dos_path);

 private:
  struct Known {
    pc::DirectoryId id;
    std::string real_path;
  };
  // The subdirectory `name` of `dir`, from one reading of `dir`.
  std::optional<pc::DirectoryId> Child(pc::DirectoryId dir, const std::string& name);

  pc::Drive& drive_;
  std::map<std::string, Known> known_;  // by DOS path
  std::map<pc::DirectoryId, std::map<std::string, pc::DirectoryId>> children_;
};

}  // namespace app

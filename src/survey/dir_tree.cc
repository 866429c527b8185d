// The tree walk of ReadDirTree and the unpacking of its records.
#include "survey/dir_tree.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "dos/dos_calls.h"
#include "dos/error_code.h"
#include "screen/number_text.h"

namespace survey {
namespace {

namespace calls = dos::calls;
namespace error_code = dos::error_code;

constexpr uint8_t kDirectoryBit = 0x10;
// The longest current directory DOS keeps: function 47h's 64-byte field with its zero byte.
constexpr std::size_t kMaxDirectoryPath = 63;

// A request under the shared trap: its ErrorCode.
int16_t Mapped(dos::Library& library, const dos::DosResult& result) {
  return library.shared_trap().Map(result);
}

// Whether the subdirectory `name` of the current directory has a path longer than DOS keeps.
bool PathTooLong(dos::Library& library, const std::string& name) {
  std::string current;
  if (Mapped(library, calls::CurrentDirectory(library, 0, current)) != error_code::kSuccess) {
    return false;
  }
  const std::size_t length = current.size() + (current.empty() ? 0 : 1) + name.size();
  return length > kMaxDirectoryPath;
}

// The walk itself, between the saving and the restoring of drive and directory. Returns the
// error code that ends it: 0 when the tree is complete or the buffer is full.
int16_t Walk(dos::Library& library, const std::string& path, int16_t maxRecords,
             TreeRecord* records, int16_t& written, WalkLimits& limits) {
  // One count per depth: how many subdirectories of the directory at that depth have been
  // entered. Levels 2 to kMaxLevel are entered from depths 0 to kMaxLevel - 2.
  std::array<int16_t, kMaxLevel> visited{};
  int depth = 0;
  int16_t skip = 0;
  written = 0;

  if (path.size() >= 3 && path[1] == ':') {
    const int letter = static_cast<unsigned char>(path[0]);
    const int upper = letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter;
    const uint8_t drive = static_cast<uint8_t>((upper - 'A') & 0xFF);
    if (int16_t code = Mapped(library, calls::SelectDrive(library, drive))) return code;
  }
  if (int16_t code = Mapped(library, calls::ChangeDirectory(library, path))) return code;

  for (;;) {
    // Read the current directory's listing from its first entry; pass over what has been
    // entered already and enter the next subdirectory.
    bool entered = false;
    const std::string everything("*.*\0", 4);
    for (int16_t found = Mapped(library, calls::FindFirst(library, everything, kDirectoryBit));
         found == error_code::kSuccess; found = Mapped(library, calls::FindNext(library))) {
      // A file: neither its name nor its other figures are needed.
      if ((calls::ReadFoundAttribute(library) & kDirectoryBit) == 0) continue;
      const calls::Found entry = calls::ReadFound(library);
      const std::string name = entry.Name();
      if (name.empty() || name[0] == '.') continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      if (depth + 2 > kMaxLevel) continue;  // too deep to record
      if (written >= maxRecords) {
        limits.bufferFull = true;
        return 0;
      }
      ++visited[depth];
      const int16_t code = Mapped(library, calls::ChangeDirectory(library, name + '\0'));
      // A directory that DOS cannot reach by path (its path is too long, or its name is not
      // one DOS takes) is passed over; it still counts as visited, so that the next reading
      // of this listing skips it. Any other failure ends the walk.
      if (code == error_code::kPathNotFound) {
        if (PathTooLong(library, name)) ++limits.pathTooLong;
        continue;
      }
      if (code != 0) return code;
      ++depth;
      TreeRecord& record = records[written++];
      record.name.fill(' ');
      std::copy(name.begin(), name.end(), record.name.begin());
      record.attribute = entry.attribute;
      record.level = static_cast<int16_t>(depth + 1);
      entered = true;
      break;
    }
    if (entered) continue;

    // The listing is done: back to the parent, whose listing is read again from its start.
    if (depth == 0) return 0;
    const std::string parent("..\0", 3);
    if (int16_t code = Mapped(library, calls::ChangeDirectory(library, parent))) return code;
    visited[depth] = 0;
    --depth;
    skip = visited[depth];
  }
}

// The level of a nameLevel text: the whole number behind the 12-byte name.
int LevelOf(const std::string& nameLevel) {
  if (nameLevel.size() <= 12) return 0;
  std::size_t first = 12;
  while (first < nameLevel.size() && nameLevel[first] == ' ') ++first;
  int level = 0;
  std::from_chars(nameLevel.data() + first, nameLevel.data() + nameLevel.size(), level);
  return level;
}

}  // namespace

void ReadDirTree(dos::Library& library, const std::string& path, int16_t maxRecords,
                 TreeRecord* records, int16_t& count, int16_t& errorCode, WalkLimits* limits) {
  dos::CriticalErrorTrap& trap = library.shared_trap();
  trap.Install();
  calls::SetDta(library);

  // Only what was saved is put back, so a failed save changes nothing either.
  WalkLimits met;
  std::string savedDirectory;
  uint8_t savedDrive = 0;
  bool directorySaved = false;
  bool driveSaved = false;
  int16_t code = Mapped(library, calls::CurrentDirectory(library, 0, savedDirectory));
  if (code == error_code::kSuccess) {
    directorySaved = true;
    code = Mapped(library, calls::CurrentDrive(library, savedDrive));
    driveSaved = code == error_code::kSuccess;
  }

  if (code == error_code::kSuccess) {
    if (path.size() > kMaxPathLength) {
      code = error_code::kPathTooLong;
    } else {
      int16_t written = 0;
      code = Walk(library, path, maxRecords, records, written, met);
      if (code == error_code::kSuccess) count = written;
    }
  }

  // Both are put back even when one fails; a walk that succeeded reports the first failure.
  int16_t restored = error_code::kSuccess;
  if (driveSaved) restored = Mapped(library, calls::SelectDrive(library, savedDrive));
  if (directorySaved) {
    const int16_t back =
        Mapped(library, calls::ChangeDirectory(library, "\\" + savedDirectory + '\0'));
    if (restored == error_code::kSuccess) restored = back;
  }
  trap.Remove();
  errorCode = code != error_code::kSuccess ? code : restored;
  if (limits != nullptr) *limits = met;
}

std::string NameLevel(const TreeRecord& record) {
  return std::string(record.name.begin(), record.name.end()) + screen::NumberText(record.level);
}

void BuildRelativePaths(std::span<const std::string> nameLevel,
                        std::span<std::string> relativePath) {
  // prefix[L]: the path of the last entry of level L, with a backslash; the level-1 prefix
  // stays empty, since the paths are relative to the root.
  std::vector<std::string> prefix(kMaxLevel + 2);
  const std::size_t entries = std::min(nameLevel.size(), relativePath.size());
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string& text = nameLevel[i];
    // The bare name is the 12-byte name field without its padding. A FAT volume may hold a
    // name with a blank inside ("MY DIR"); cutting at the first blank would make it the path
    // of another directory, or of none.
    const std::string field = text.substr(0, 12);
    const std::string bare = field.substr(0, field.find_last_not_of(' ') + 1);
    const int level = LevelOf(text);
    if (level < 1) {
      relativePath[i].clear();
    } else if (level == 1) {
      relativePath[i] = bare;
    } else {
      if (static_cast<std::size_t>(level) >= prefix.size()) prefix.resize(level + 1);
      relativePath[i] = prefix[level - 1] + bare;
      prefix[level] = relativePath[i] + '\\';
    }
  }
}

}  // namespace survey

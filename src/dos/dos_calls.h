// The interrupt 21h requests of the library services, each built in one place: the registers
// filled from the arguments, the answer read back into named results, and the search result
// read from the disk transfer area. Mapping an answer to an ErrorCode is the caller's, through
// its critical-error trap.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/library.h"

namespace dos::calls {

/// Function 1Ah: makes the library's search-result buffer the disk transfer area.
DosResult SetDta(Library& library);
/// Function 19h: the current drive (0 = A:) into `drive`.
DosResult CurrentDrive(Library& library, uint8_t& drive);
/// Function 0Eh: makes `drive` (0 = A:) current if it exists; DOS reports no error.
DosResult SelectDrive(Library& library, uint8_t drive);
/// Function 47h: the current directory of `drive` (0 = current, 1 = A:), without drive letter
/// or leading backslash ("" for the root), into `directory`; left alone when DOS fails.
DosResult CurrentDirectory(Library& library, uint8_t drive, std::string& directory);

/// Functions 3Bh, 39h and 3Ah on `path`, read up to its first NUL.
DosResult ChangeDirectory(Library& library, const std::string& path);
DosResult MakeDirectory(Library& library, const std::string& path);
DosResult RemoveDirectory(Library& library, const std::string& path);

/// Function 4Eh: the first entry that matches `pattern` (read up to its first NUL) and the
/// search attribute, into the disk transfer area.
DosResult FindFirst(Library& library, const std::string& pattern, uint16_t attribute);
/// Function 4Fh: the next entry of the search in the disk transfer area. (Inline: it stands
/// in the loop of every listing.)
inline DosResult FindNext(Library& library) {
  pc::Registers r;
  r.set_ah(0x4F);
  library.platform().Int21(r);
  return {r.carry, r.ax};
}

/// What a find first or find next left in the search-result buffer.
struct Found {
  uint8_t attribute = 0;
  uint16_t time = 0;  // hours, minutes and seconds / 2 packed the DOS way
  uint16_t date = 0;  // year - 1980, month and day packed the DOS way
  uint32_t size = 0;
  std::array<char, 13> nameField{};  // the raw 13-byte name field

  /// The name up to its zero byte, at most 12 characters.
  std::string Name() const;
};
/// The found entry of the last search (see FoundWords).
inline Found ReadFound(Library& library);
/// The attribute byte alone of what a find left there. (Inline: it stands in the loop of the
/// tree walk over every entry.)
inline uint8_t ReadFoundAttribute(Library& library);

/// The answer of function 36h. Sectors per cluster FFFFh means the drive is invalid.
struct FreeSpace {
  uint16_t sectorsPerCluster = 0;
  uint16_t freeClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
};
/// Function 36h for `drive` (0 = current, 1 = A:).
DosResult DiskFreeSpace(Library& library, uint8_t drive, FreeSpace& space);

/// Function 30h: the DOS version.
DosResult Version(Library& library, uint8_t& major, uint8_t& minor);
/// IOCTL 4408h for `drive` (0 = current, 1 = A:): 0 removable medium, 1 fixed.
DosResult IoctlRemovable(Library& library, uint8_t drive, uint16_t& answer);
/// IOCTL 4409h for `drive`: the device attribute word (bit 12 set: a remote drive).
DosResult IoctlDeviceAttributes(Library& library, uint8_t drive, uint16_t& attributes);

/// The found entry's 22 bytes (the DTA from its attribute byte on) as the words of 8, 8, 4
/// and 2 bytes in which the kernel writes them (and Machine::ReadBlock copies them), so that
/// each is read whole from the store that wrote it, and its fields taken from those words.
struct FoundWords {
  uint64_t first = 0;   // the attribute, time, date and the size's first three bytes
  uint64_t second = 0;  // the size's last byte and the name field's first seven
  uint64_t third = 0;   // the name field's last six bytes, in the low 48 bits

  static FoundWords At(const uint8_t* entry) {
    using pc::LoadLittle;
    static_assert(pc::dta::kName + pc::dta::kNameSize == pc::dta::kSize &&
                  pc::dta::kSize - pc::dta::kAttribute == 22);
    static_assert(
        pc::dta::kTime - pc::dta::kAttribute == 1 && pc::dta::kDate - pc::dta::kAttribute == 3 &&
        pc::dta::kFileSize - pc::dta::kAttribute == 5 && pc::dta::kName - pc::dta::kAttribute == 9);
    return {LoadLittle<uint64_t>(entry), LoadLittle<uint64_t>(entry + 8),
            LoadLittle<uint32_t>(entry + 16) | uint64_t{LoadLittle<uint16_t>(entry + 20)} << 32};
  }
  uint8_t attribute() const { return static_cast<uint8_t>(first); }
  uint16_t time() const { return static_cast<uint16_t>(first >> 8); }
  uint16_t date() const { return static_cast<uint16_t>(first >> 24); }
  uint32_t size() const { return static_cast<uint32_t>(first >> 40 | (second & 0xFF) << 24); }
  /// The name field's bytes 0 to 7 and 8 to 11 as numbers, the first byte the lowest.
  uint64_t name_low() const { return second >> 8 | third << 56; }
  uint32_t name_tail() const { return static_cast<uint32_t>(third >> 8); }
  /// Writes the 13 bytes of the name field at `to` as stores of 8, 4 and 1 bytes.
  void CopyName(char* to) const {
    using pc::StoreLittle;
    auto* bytes = reinterpret_cast<uint8_t*>(to);
    StoreLittle(bytes, name_low());
    StoreLittle(bytes + 8, name_tail());
    bytes[12] = static_cast<uint8_t>(third >> 40);
  }
};

/// FoundWords where the DTA must be copied out of the platform's memory.
FoundWords ReadFoundWordsCopied(Library& library);

/// The found entry's words: read where the DTA lies where it can be, else through a copy.
inline FoundWords ReadFoundWords(Library& library) {
  const uint8_t* bytes = library.dta_bytes();
  return bytes != nullptr ? FoundWords::At(bytes + pc::dta::kAttribute)
                          : ReadFoundWordsCopied(library);
}

/// ReadFoundAttribute where the DTA must be read out of the platform's memory.
uint8_t ReadFoundAttributeCopied(Library& library);

inline uint8_t ReadFoundAttribute(Library& library) {
  const uint8_t* bytes = library.dta_bytes();
  return bytes != nullptr ? bytes[pc::dta::kAttribute] : ReadFoundAttributeCopied(library);
}

inline Found ReadFound(Library& library) {
  const FoundWords words = ReadFoundWords(library);
  Found found;
  found.attribute = words.attribute();
  found.time = words.time();
  found.date = words.date();
  found.size = words.size();
  static_assert(pc::dta::kNameSize == std::tuple_size_v<decltype(found.nameField)>);
  words.CopyName(found.nameField.data());
  return found;
}

}  // namespace dos::calls

// Each interrupt 21h request of the library, through its string and directory buffers and its
// disk transfer area.
#include "dos/dos_calls.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace dos::calls {
namespace {

// Little-endian words of memory, whatever the host's byte order, each one load or store.
template <typename Word>
Word Swapped(Word value) {
  if constexpr (std::endian::native == std::endian::little) return value;
  if constexpr (sizeof value == 8) return __builtin_bswap64(value);
  if constexpr (sizeof value == 4) return __builtin_bswap32(value);
  return __builtin_bswap16(value);
}
template <typename Word>
Word LoadLittle(const uint8_t* bytes) {
  Word value;
  std::memcpy(&value, bytes, sizeof value);
  return Swapped(value);
}
template <typename Word>
void StoreLittle(uint8_t* bytes, Word value) {
  value = Swapped(value);
  std::memcpy(bytes, &value, sizeof value);
}

DosResult Request(Library& library, pc::Registers& r) {
  library.platform().Int21(r);
  return {r.carry, r.ax};
}

DosResult PathRequest(Library& library, uint8_t function, const std::string& path,
                      uint16_t cx = 0) {
  const pc::FarPointer text = library.PutString(path);
  pc::Registers r;
  r.set_ah(function);
  r.cx = cx;
  r.ds = text.segment;
  r.dx = text.offset;
  return Request(library, r);
}

// An IOCTL query about a drive; `r` holds the answer.
DosResult DriveIoctl(Library& library, uint16_t function, uint8_t drive, pc::Registers& r) {
  r.ax = function;
  r.set_bl(drive);
  return Request(library, r);
}

}  // namespace

DosResult SetDta(Library& library) {
  const pc::FarPointer dta = library.dta();
  pc::Registers r;
  r.set_ah(0x1A);
  r.ds = dta.segment;
  r.dx = dta.offset;
  return Request(library, r);
}

DosResult CurrentDrive(Library& library, uint8_t& drive) {
  pc::Registers r;
  r.set_ah(0x19);
  const DosResult result = Request(library, r);
  drive = r.al();
  return result;
}

DosResult SelectDrive(Library& library, uint8_t drive) {
  pc::Registers r;
  r.set_ah(0x0E);
  r.set_dl(drive);
  return Request(library, r);
}

DosResult CurrentDirectory(Library& library, uint8_t drive, std::string& directory) {
  const pc::FarPointer buffer = library.directory_buffer();
  pc::Registers r;
  r.set_ah(0x47);
  r.set_dl(drive);
  r.ds = buffer.segment;
  r.si = buffer.offset;
  const DosResult result = Request(library, r);
  if (!result.failed) directory = library.ReadString(buffer, Library::kDirectorySize);
  return result;
}

DosResult ChangeDirectory(Library& library, const std::string& path) {
  return PathRequest(library, 0x3B, path);
}

DosResult MakeDirectory(Library& library, const std::string& path) {
  return PathRequest(library, 0x39, path);
}

DosResult RemoveDirectory(Library& library, const std::string& path) {
  return PathRequest(library, 0x3A, path);
}

DosResult FindFirst(Library& library, const std::string& pattern, uint16_t attribute) {
  return PathRequest(library, 0x4E, pattern, attribute);
}

DosResult FindNext(Library& library) {
  pc::Registers r;
  r.set_ah(0x4F);
  return Request(library, r);
}

std::string Found::Name() const {
  const auto end = std::find(nameField.begin(), nameField.begin() + 12, '\0');
  return std::string(nameField.begin(), end);
}

Found ReadFound(Library& library) {
  // The found entry fills the end of the disk transfer area, from its attribute byte on: one
  // block read, and taken apart in registers from the words of 8, 8, 4 and 2 bytes in which
  // the block is copied (see Machine::ReadBlock), each read whole from where it was stored.
  // Where the buffer lies in plain memory it is read there, in the same words.
  constexpr uint16_t kFirst = pc::dta::kAttribute;
  std::array<uint8_t, pc::dta::kSize - kFirst> copy;
  static_assert(pc::dta::kName + pc::dta::kNameSize == pc::dta::kSize && copy.size() == 22);
  static_assert(pc::dta::kTime - kFirst == 1 && pc::dta::kDate - kFirst == 3 &&
                pc::dta::kFileSize - kFirst == 5 && pc::dta::kName - kFirst == 9);
  const uint8_t* entry = library.dta_bytes();
  if (entry != nullptr) {
    entry += kFirst;
  } else {
    const pc::FarPointer dta = library.dta();
    library.platform().ReadBlock(dta.segment, static_cast<uint16_t>(dta.offset + kFirst), copy);
    entry = copy.data();
  }
  // The attribute, time, date and the size's first three bytes; the size's last and the name's
  // first seven; the name's last six.
  const uint64_t first = LoadLittle<uint64_t>(&entry[0]);
  const uint64_t second = LoadLittle<uint64_t>(&entry[8]);
  const uint64_t third =
      LoadLittle<uint32_t>(&entry[16]) | uint64_t{LoadLittle<uint16_t>(&entry[20])} << 32;
  Found found;
  found.attribute = static_cast<uint8_t>(first);
  found.time = static_cast<uint16_t>(first >> 8);
  found.date = static_cast<uint16_t>(first >> 24);
  found.size = static_cast<uint32_t>(first >> 40 | (second & 0xFF) << 24);
  static_assert(pc::dta::kNameSize == std::tuple_size_v<decltype(found.nameField)>);
  StoreLittle(reinterpret_cast<uint8_t*>(found.nameField.data()), second >> 8 | third << 56);
  StoreLittle(reinterpret_cast<uint8_t*>(found.nameField.data()) + 8,
              static_cast<uint32_t>(third >> 8));
  found.nameField[12] = static_cast<char>(third >> 40);
  return found;
}

uint8_t ReadFoundAttribute(Library& library) {
  if (const uint8_t* bytes = library.dta_bytes(); bytes != nullptr) {
    return bytes[pc::dta::kAttribute];
  }
  const pc::FarPointer dta = library.dta();
  return library.platform().Read8(dta.segment,
                                  static_cast<uint16_t>(dta.offset + pc::dta::kAttribute));
}

DosResult DiskFreeSpace(Library& library, uint8_t drive, FreeSpace& space) {
  pc::Registers r;
  r.set_ah(0x36);
  r.set_dl(drive);
  const DosResult result = Request(library, r);
  space = {r.ax, r.bx, r.cx, r.dx};
  return result;
}

DosResult Version(Library& library, uint8_t& major, uint8_t& minor) {
  pc::Registers r;
  r.set_ah(0x30);
  const DosResult result = Request(library, r);
  major = r.al();
  minor = r.ah();
  return result;
}

DosResult IoctlRemovable(Library& library, uint8_t drive, uint16_t& answer) {
  pc::Registers r;
  const DosResult result = DriveIoctl(library, 0x4408, drive, r);
  if (!result.failed) answer = r.ax;
  return result;
}

DosResult IoctlDeviceAttributes(Library& library, uint8_t drive, uint16_t& attributes) {
  pc::Registers r;
  const DosResult result = DriveIoctl(library, 0x4409, drive, r);
  if (!result.failed) attributes = r.dx;
  return result;
}

}  // namespace dos::calls

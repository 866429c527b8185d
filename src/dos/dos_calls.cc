// Each interrupt 21h request of the library, through its string and directory buffers and its
// disk transfer area.
#include "dos/dos_calls.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace dos::calls {
namespace {

// Packs arguments into registers for interrupt 21h and unpacks the answers. Each request here ends
// in Request, which reports carry as failure and AX as the error number, so dosError has meaning
// only when failed is set. Path functions first copy their text into the library's string buffer,
// overwriting the path before it. Searches answer in the disk transfer area, so SetDta must have
// run before a FindFirst whose entry is to be read back from the library's buffer.
DosResult Request(Library& library, pc::Registers& r) {
  library.platform().Int21(r);
  return {r.carry, r.ax};
}

// Only FindFirst passes cx, the search attribute; the directory functions leave it 0.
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

// Counts from 0 = A:, while CurrentDirectory and DiskFreeSpace take 1 = A: and 0 for the current
// drive. Drive 2 (C:) from here must become 3 for them.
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
  // After a failure the buffer may still hold an earlier answer, so it is read only on success.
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

std::string Found::Name() const {
  // The search stops after 12 bytes, the length of a full 8.3 name, so a field without a zero
  // still ends there.
  const auto end = std::find(nameField.begin(), nameField.begin() + 12, '\0');
  return std::string(nameField.begin(), end);
}

FoundWords ReadFoundWordsCopied(Library& library) {
  constexpr uint16_t kFirst = pc::dta::kAttribute;
  // Holds 22 bytes, exactly what FoundWords::At reads: 8 + 8 + 4 + 2.
  std::array<uint8_t, pc::dta::kSize - kFirst> copy;
  const pc::FarPointer dta = library.dta();
  library.platform().ReadBlock(dta.segment, static_cast<uint16_t>(dta.offset + kFirst), copy);
  return FoundWords::At(copy.data());
}

uint8_t ReadFoundAttributeCopied(Library& library) {
  const pc::FarPointer dta = library.dta();
  return library.platform().Read8(dta.segment,
                                  static_cast<uint16_t>(dta.offset + pc::dta::kAttribute));
}

DosResult DiskFreeSpace(Library& library, uint8_t drive, FreeSpace& space) {
  pc::Registers r;
  r.set_ah(0x36);
  r.set_dl(drive);
  const DosResult result = Request(library, r);
  // AX is both the error slot and the sectors per cluster. An invalid drive shows as FFFFh there,
  // so callers must test that field as well as failed.
  space = {r.ax, r.bx, r.cx, r.dx};
  return result;
}

DosResult Version(Library& library, uint8_t& major, uint8_t& minor) {
  pc::Registers r;
  r.set_ah(0x30);
  const DosResult result = Request(library, r);
  // DOS 3.10 answers AX = 0A03h: major 3 from the low byte, minor 10 from the high.
  major = r.al();
  minor = r.ah();
  return result;
}

DosResult IoctlRemovable(Library& library, uint8_t drive, uint16_t& answer) {
  pc::Registers r;
  const DosResult result = DriveIoctl(library, 0x4408, drive, r);
  // On failure AX holds an error number, not an answer.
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

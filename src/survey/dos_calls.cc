// Interrupt 21h calls through the library's shared trap and string buffers.
#include "survey/dos_calls.h"

namespace survey::dos_calls {
namespace {

// Issues DOS interrupt 21h requests through one path: the wrappers load registers, and Call runs
// the interrupt and returns the shared trap's mapped code, 0 for success. Paths and patterns first
// go into DOS-addressable memory through PutString. SetDta has to come before a search, because
// ReadFound reads the library's buffer, wherever DOS put its results.
int16_t Call(dos::Library& library, pc::Registers& r) {
  library.machine().Int21(r);
  return library.shared_trap().Map(r);
}

}  // namespace

int16_t SetDta(dos::Library& library) {
  const pc::FarPointer dta = library.dta();
  pc::Registers r;
  r.set_ah(0x1A);
  r.ds = dta.segment;
  r.dx = dta.offset;
  return Call(library, r);
}

int16_t CurrentDrive(dos::Library& library, int& drive) {
  pc::Registers r;
  r.set_ah(0x19);
  const int16_t code = Call(library, r);
  // On failure AL is not a drive number, so the caller's variable keeps its value.
  if (code == 0) drive = r.al();
  return code;
}

int16_t SelectDrive(dos::Library& library, int drive) {
  pc::Registers r;
  r.set_ah(0x0E);
  r.set_dl(static_cast<uint8_t>(drive));
  return Call(library, r);
}

int16_t CurrentDirectory(dos::Library& library, std::string& directory) {
  const pc::FarPointer buffer = library.directory_buffer();
  pc::Registers r;
  r.set_ah(0x47);
  r.set_dl(0);
  r.ds = buffer.segment;
  r.si = buffer.offset;
  const int16_t code = Call(library, r);
  if (code == 0) directory = library.ReadString(buffer, 64);
  return code;
}

int16_t ChangeDirectory(dos::Library& library, const std::string& path) {
  const pc::FarPointer text = library.PutString(path);
  pc::Registers r;
  r.set_ah(0x3B);
  r.ds = text.segment;
  r.dx = text.offset;
  return Call(library, r);
}

// The attribute widens the search instead of narrowing it: 0x10 returns directories as well as
// plain files.
int16_t FindFirst(dos::Library& library, const std::string& pattern, uint16_t attribute) {
  const pc::FarPointer text = library.PutString(pattern);
  pc::Registers r;
  r.set_ah(0x4E);
  r.cx = attribute;
  r.ds = text.segment;
  r.dx = text.offset;
  return Call(library, r);
}

// DOS continues from the search state it keeps in the transfer area, so that buffer must stay
// intact between finds.
int16_t FindNext(dos::Library& library) {
  pc::Registers r;
  r.set_ah(0x4F);
  return Call(library, r);
}

std::string Found::Name() const {
  std::string name;
  for (std::size_t i = 0; i < 12 && nameField[i] != '\0'; ++i) name += nameField[i];
  return name;
}

Found ReadFound(dos::Library& library) {
  const pc::FarPointer dta = library.dta();
  const pc::Memory& memory = library.machine().memory();
  Found found;
  found.attribute = memory.Read8(dta.segment, dta.offset + 0x15);
  found.time = memory.Read16(dta.segment, dta.offset + 0x16);
  found.date = memory.Read16(dta.segment, dta.offset + 0x18);
  // The size lies low word first: words 0x86A0 and 0x0001 give 34464 + 65536 = 100000.
  found.size = memory.Read16(dta.segment, dta.offset + 0x1A) |
               uint32_t{memory.Read16(dta.segment, dta.offset + 0x1C)} << 16;
  for (std::size_t i = 0; i < found.nameField.size(); ++i) {
    found.nameField[i] = static_cast<char>(memory.Read8(dta.segment, dta.offset + 0x1E + i));
  }
  return found;
}

}  // namespace survey::dos_calls

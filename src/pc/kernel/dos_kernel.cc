// Interrupt 21h: drives and current directories, paths, find first and find next through the
// disk transfer area, disk space, IOCTL queries, and critical errors put to the handler at
// vector 24h.
#include "pc/kernel/dos_kernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "pc/drives/empty_floppy_drive.h"
#include "pc/drives/name_template.h"
#include "pc/little_endian.h"
#include "pc/machine.h"
#include "pc/platform_constants.h"

namespace pc {
namespace {

constexpr int kDriveLetters = 26;
// A path handed to DOS fills at most 128 bytes with its NUL.
constexpr size_t kMaxPathText = 127;
// A directory's path without drive and leading backslash: "C:\" + 63 + NUL fill DOS's
// 67-byte current-directory field.
constexpr size_t kMaxDirectoryText = 63;
// How often a Retry answer runs an operation again before the call fails.
constexpr int kMaxRetries = 3;
// The DTA a program has before it sets its own: offset 80h of its PSP.
constexpr FarPointer kDefaultDta{0x1000, 0x0080};
// Allowed answers in AH of a critical error: Fail, Retry and Ignore; area 2, the directory.
constexpr uint8_t kCriticalAllowed = 0x38;
constexpr uint8_t kCriticalDirectoryArea = 0x04;

// A call that fails: carry set and the DOS error in AX.
void Fail(Registers& r, uint8_t error) {
  r.carry = true;
  r.ax = error;
}
void Fail(Registers& r, const DriveStatus& status) {
  Fail(r, status.dos_error);
}

// Whether a search with `search` attributes returns an entry with `entry` attributes: hidden,
// system and directory entries only when asked for, read-only and archive never restrict, a
// volume label only to a search for exactly the label attribute.
bool Admits(uint8_t search, uint8_t entry) {
  if (search == attr::kVolumeLabel) return (entry & attr::kVolumeLabel) != 0;
  if (entry & attr::kVolumeLabel) return false;
  return (entry & (attr::kHidden | attr::kSystem | attr::kDirectory) & ~search) == 0;
}

uint32_t Word(const uint8_t* bytes) {
  return LoadLittle<uint16_t>(bytes);
}

void PutWord(uint8_t* bytes, uint32_t value) {
  StoreLittle(bytes, static_cast<uint16_t>(value));
}

}  // namespace

template <typename Operation>
DriveStatus DosKernel::Access(int drive, bool write, DriveStatus ignored, Operation&& operation) {
  for (int retries = 0;; ++retries) {
    DriveStatus status = operation();
    if (status.critical < 0) return status;
    switch (RaiseCritical(drive, static_cast<uint8_t>(status.critical), write)) {
      case critical_answer::kIgnore: return ignored;
      case critical_answer::kRetry:
        if (retries < kMaxRetries) continue;
        return DriveStatus::Error(dos_error::kFailOnInt24);
      case critical_answer::kAbort: machine_.console().End(kCriticalAbortExitCode);
      default: return DriveStatus::Error(dos_error::kFailOnInt24);
    }
  }
}

DosKernel::DosKernel(Machine& machine) : machine_(machine) {
  SetDta(kDefaultDta);
  Mount(kDriveA, std::make_unique<EmptyFloppyDrive>());
  machine_.SetVector(0x24, kDefaultCriticalHandler);
}

DosKernel::~DosKernel() = default;

void DosKernel::Mount(int drive, std::unique_ptr<Drive> volume) {
  if (drive < 0 || drive >= kDriveLetters) return;
  ForgetHeld();
  drives_[drive] = std::move(volume);
  if (drives_[drive]) drives_[drive]->set_progress([this] { machine_.Progress(); });
  current_dirs_[drive] = Location{};
  if (drives_[drive]) current_dirs_[drive].ids.push_back(drives_[drive]->Root());
}

Drive* DosKernel::drive(int number) {
  ForgetHeld();
  return number >= 0 && number < kDriveLetters ? drives_[number].get() : nullptr;
}

void DosKernel::SetCurrentDrive(int drive) {
  if (drive >= 0 && drive < kDriveLetters) current_drive_ = drive;
}

std::string DosKernel::current_directory(int drive) const {
  return Valid(drive) ? Joined(current_dirs_[drive].names) : std::string();
}

std::vector<DirectoryId> DosKernel::ResolveDirectory(int drive, const std::string& path) {
  if (!Valid(drive)) return {};
  ForgetHeld();
  Drive* volume = drives_[drive].get();
  std::vector<DirectoryId> ids = {volume->Root()};
  for (const std::string& component : SplitDosPath(path).components) {
    NameTemplate wanted;
    if (IsDotsName(component) || !MakeTemplate(component, false, wanted)) return {};
    DirEntry entry;
    if (!volume->FindEntry(ids.back(), wanted, entry).ok() ||
        !(entry.attributes & attr::kDirectory) || !entry.enterable) {
      return {};
    }
    ids.push_back(entry.child);
  }
  return ids;
}

void DosKernel::SetVersion(uint8_t major, uint8_t minor) {
  version_major_ = major;
  version_minor_ = minor;
}

std::string DosKernel::Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += '\\';
    out += name;
  }
  return out;
}

void DosKernel::Others(Registers& r) {
  switch (r.ah()) {
    case 0x0E: SelectDrive(r); break;
    case 0x19: r.set_al(static_cast<uint8_t>(current_drive_)); break;
    case 0x1A: SetDta({r.ds, r.dx}); break;
    case 0x25: machine_.SetVector(r.al(), {r.ds, r.dx}); break;
    case 0x30:
      r.ax = static_cast<uint16_t>(version_minor_ << 8 | version_major_);
      r.bx = 0xFF00;  // OEM number, no serial number
      r.cx = 0;
      break;
    case 0x35: {
      FarPointer vector = machine_.Vector(r.al());
      r.es = vector.segment;
      r.bx = vector.offset;
      break;
    }
    case 0x36: FreeSpace(r); break;
    case 0x39: MakeDirectory(r); break;
    case 0x3A: RemoveDirectory(r); break;
    case 0x3B: ChangeDirectory(r); break;
    case 0x44: Ioctl(r); break;
    case 0x47: GetCurrentDirectory(r); break;
    case 0x4E: FindFirst(r); break;
    default: Fail(r, dos_error::kInvalidFunction); break;
  }
}

void DosKernel::SelectDrive(Registers& r) {
  if (Valid(r.dl())) current_drive_ = r.dl();
  r.set_al(kDriveLetters);
}

void DosKernel::GetCurrentDirectory(Registers& r) {
  int drive = r.dl() == 0 ? current_drive_ : r.dl() - 1;
  if (!Valid(drive)) return Fail(r, dos_error::kInvalidDrive);
  std::string text = Joined(current_dirs_[drive].names);
  for (size_t i = 0; i < text.size(); ++i) {
    machine_.memory().Write8(r.ds, static_cast<uint16_t>(r.si + i), static_cast<uint8_t>(text[i]));
  }
  machine_.memory().Write8(r.ds, static_cast<uint16_t>(r.si + text.size()), 0);
  r.ax = 0x0100;
}

void DosKernel::ChangeDirectory(Registers& r) {
  Request request;
  Location at;
  if (DriveStatus status = Start(r, false, request, at); !status.ok()) return Fail(r, status);
  if (DriveStatus status = Walk(request.drive, request.parts, request.parts.size(), at);
      !status.ok()) {
    return Fail(r, status);
  }
  current_dirs_[request.drive] = std::move(at);
}

void DosKernel::MakeDirectory(Registers& r) {
  Request request;
  Location at;
  if (DriveStatus status = Start(r, false, request, at); !status.ok()) return Fail(r, status);
  // A path that ends at a directory already there ("C:\", "SUB\.", ...) names nothing new.
  if (request.parts.empty() || IsDotsTemplate(request.parts.back())) {
    DriveStatus status = Walk(request.drive, request.parts, request.parts.size(), at);
    return Fail(r, status.ok() ? dos_error::kAccessDenied : status.dos_error);
  }
  if (DriveStatus status = Walk(request.drive, request.parts, request.parts.size() - 1, at);
      !status.ok()) {
    return Fail(r, status);
  }
  const NameTemplate& name_template = request.parts.back();
  DirEntry existing;
  DriveStatus found = Lookup(request.drive, at.ids.back(), name_template, existing);
  if (found.ok()) return Fail(r, dos_error::kAccessDenied);
  if (found.dos_error != dos_error::kFileNotFound) return Fail(r, found.dos_error);
  std::string name;
  NameOfTemplate(name_template, name);
  at.names.push_back(name);
  if (Joined(at.names).size() > kMaxDirectoryText) return Fail(r, dos_error::kPathNotFound);
  Drive* volume = drives_[request.drive].get();
  DirectoryId parent = at.ids.back();
  DriveStatus made = Access(request.drive, true, DriveStatus::Ok(),
                            [&] { return volume->MakeDirectory(parent, name); });
  if (!made.ok()) return Fail(r, made.dos_error);
}

void DosKernel::RemoveDirectory(Registers& r) {
  Request request;
  Location at;
  if (DriveStatus status = Start(r, false, request, at); !status.ok()) return Fail(r, status);
  if (DriveStatus status = Walk(request.drive, request.parts, request.parts.size(), at);
      !status.ok()) {
    return Fail(r, status);
  }
  if (at.ids.back() == current_dirs_[request.drive].ids.back()) {
    return Fail(r, dos_error::kCurrentDirectory);
  }
  if (at.names.empty()) return Fail(r, dos_error::kAccessDenied);  // the root
  Drive* volume = drives_[request.drive].get();
  std::string name = at.names.back();
  DirectoryId parent = at.ids[at.ids.size() - 2];
  DriveStatus removed = Access(request.drive, true, DriveStatus::Ok(),
                               [&] { return volume->RemoveDirectory(parent, name); });
  if (!removed.ok()) return Fail(r, removed.dos_error);
}

void DosKernel::FindFirst(Registers& r) {
  EndSearch();
  Request request;
  Location at;
  if (DriveStatus status = Start(r, true, request, at); !status.ok()) return Fail(r, status);
  Search search;
  search.drive = request.drive;
  search.attributes = r.cl();
  if (request.parts.empty()) return Fail(r, dos_error::kNoMoreFiles);  // no name to match
  if (IsDotsTemplate(request.parts.back())) {
    // "SUB\." and "SUB\.." name a directory: look for it in its parent.
    if (DriveStatus status = Walk(request.drive, request.parts, request.parts.size(), at);
        !status.ok()) {
      return Fail(r, status);
    }
    if (at.names.empty()) return Fail(r, dos_error::kNoMoreFiles);
    search.name_template = TemplateOfName(at.names.back());
    search.dir = at.ids[at.ids.size() - 2];
  } else {
    if (DriveStatus status = Walk(request.drive, request.parts, request.parts.size() - 1, at);
        !status.ok()) {
      return Fail(r, status);
    }
    search.name_template = request.parts.back();
    search.dir = at.ids.back();
  }
  Found found;
  DriveStatus status = Continue(search, found);
  if (!status.ok()) return Fail(r, status.dos_error);
  WriteSearch(search, found);
  r.ax = 0;
}

void DosKernel::SetDta(FarPointer dta) {
  dta_ = dta;
  dta_plain_ = machine_.memory().Plain(dta.segment, dta.offset, dta::kSize);
}

void DosKernel::FindNextRead(Registers& r) {
  // The search state, read in place where it lies in conventional memory.
  uint8_t buffer[dta::kAttribute];
  const uint8_t* state = machine_.memory().Plain(dta_.segment, dta_.offset, sizeof buffer);
  const bool state_in_place = state != nullptr;
  if (state == nullptr) {
    machine_.memory().ReadBlock(dta_.segment, dta_.offset, buffer);
    state = buffer;
  }
  Search search;
  search.drive = state[dta::kDrive] - 1;
  if (!Valid(search.drive)) return Fail(r, dos_error::kNoMoreFiles);
  std::memcpy(search.name_template.data(), state + dta::kTemplate, search.name_template.size());
  search.attributes = state[dta::kSearchAttribute];
  search.position = Word(state + dta::kPositionLow) | Word(state + dta::kPositionHigh) << 16;
  search.dir = Word(state + dta::kDirectory) | Word(state + dta::kDirectory + 2) << 16;
  Found found;
  DriveStatus status = Continue(search, found);
  if (!status.ok()) {
    // The position reached stays in the DTA, so a further find next fails as well.
    Memory& memory = machine_.memory();
    memory.Write16(dta_.segment, dta_.offset + dta::kPositionLow, search.position & 0xFFFF);
    memory.Write16(dta_.segment, dta_.offset + dta::kPositionHigh, search.position >> 16);
    return Fail(r, status.dos_error);
  }
  WriteSearch(search, found, state_in_place);
  r.ax = 0;
}

void DosKernel::FreeSpace(Registers& r) {
  int drive = r.dl() == 0 ? current_drive_ : r.dl() - 1;
  r.ax = 0xFFFF;  // the invalid-drive answer, also when a critical error fails the call
  if (!Valid(drive) || !CheckReady(drive).ok()) return;
  Drive* volume = drives_[drive].get();
  DiskSpace space;
  DriveStatus status = Access(drive, false, DriveStatus::Error(dos_error::kInvalidDrive),
                              [&] { return volume->FreeSpace(space); });
  if (!status.ok()) return;
  r.ax = space.sectors_per_cluster;
  r.bx = space.free_clusters;
  r.cx = space.bytes_per_sector;
  r.dx = space.total_clusters;
}

void DosKernel::Ioctl(Registers& r) {
  // The removable query came with DOS 3.00, the remote query with 3.10.
  int version = version_major_ * 256 + version_minor_;
  bool known = (r.al() == 0x08 && version >= 0x0300) || (r.al() == 0x09 && version >= 0x030A);
  if (!known) return Fail(r, dos_error::kInvalidFunction);
  int drive = r.bl() == 0 ? current_drive_ : r.bl() - 1;
  if (!Valid(drive)) return Fail(r, dos_error::kInvalidDrive);
  if (r.al() == 0x08) {
    r.ax = drives_[drive]->removable() ? 0 : 1;
  } else {
    r.dx = drives_[drive]->remote() ? 0x1000 : 0x0000;
    r.ax = 0;
  }
}

DriveStatus DosKernel::ParseRequest(const Registers& r, bool final_wildcards, Request& out) {
  std::string text;
  for (size_t i = 0;; ++i) {
    uint8_t c = machine_.memory().Read8(r.ds, static_cast<uint16_t>(r.dx + i));
    if (c == 0) break;
    if (text.size() == kMaxPathText) return DriveStatus::Error(dos_error::kPathNotFound);
    text += static_cast<char>(c);
  }
  SplitPath split = SplitDosPath(text);
  out.drive = split.drive >= 0 ? split.drive : current_drive_;
  if (!Valid(out.drive)) return DriveStatus::Error(dos_error::kPathNotFound);
  // Nothing at all names no directory; "C:" names the current one of C:.
  if (split.drive < 0 && !split.absolute && split.components.empty()) {
    return DriveStatus::Error(dos_error::kPathNotFound);
  }
  out.absolute = split.absolute;
  out.parts.clear();
  for (size_t i = 0; i < split.components.size(); ++i) {
    const std::string& component = split.components[i];
    bool final = i + 1 == split.components.size();
    if (IsDotsName(component)) {
      out.parts.push_back(TemplateOfName(component));
      continue;
    }
    NameTemplate name_template;
    if (!MakeTemplate(component, final && final_wildcards, name_template)) {
      return DriveStatus::Error(final && final_wildcards ? dos_error::kFileNotFound
                                                         : dos_error::kPathNotFound);
    }
    out.parts.push_back(name_template);
  }
  return DriveStatus::Ok();
}

DriveStatus DosKernel::Start(const Registers& r, bool final_wildcards, Request& request,
                             Location& at) {
  if (DriveStatus status = ParseRequest(r, final_wildcards, request); !status.ok()) return status;
  if (DriveStatus status = CheckReady(request.drive); !status.ok()) return status;
  at = request.absolute ? Location{{}, {drives_[request.drive]->Root()}}
                        : current_dirs_[request.drive];
  return DriveStatus::Ok();
}

DriveStatus DosKernel::Walk(int drive, const std::vector<NameTemplate>& parts, size_t count,
                            Location& from) {
  for (size_t i = 0; i < count; ++i) {
    const NameTemplate& part = parts[i];
    if (part == kDotTemplate) continue;
    if (part == kDotDotTemplate) {
      // ".." in the root stays in the root.
      if (!from.names.empty()) {
        from.names.pop_back();
        from.ids.pop_back();
      }
      continue;
    }
    DirEntry entry;
    DriveStatus status = Lookup(drive, from.ids.back(), part, entry);
    if (!status.ok()) {
      return status.dos_error == dos_error::kFileNotFound
                 ? DriveStatus::Error(dos_error::kPathNotFound)
                 : status;
    }
    if (!(entry.attributes & attr::kDirectory) || !entry.enterable) {
      return DriveStatus::Error(dos_error::kPathNotFound);
    }
    from.names.push_back(entry.name);
    from.ids.push_back(entry.child);
    if (Joined(from.names).size() > kMaxDirectoryText)
      return DriveStatus::Error(dos_error::kPathNotFound);
  }
  return DriveStatus::Ok();
}

DriveStatus DosKernel::Lookup(int drive, DirectoryId dir, const NameTemplate& name_template,
                              DirEntry& entry) {
  Drive* volume = drives_[drive].get();
  return Access(drive, false, DriveStatus::Error(dos_error::kFileNotFound),
                [&] { return volume->FindEntry(dir, name_template, entry); });
}

DriveStatus DosKernel::CheckReady(int drive) {
  Drive* volume = drives_[drive].get();
  return Access(drive, false, DriveStatus::Ok(), [&] { return volume->Ready(); });
}

namespace {

// The index of the first of `held` whose last slot is at or after `position`; a search read in
// turn finds it at `hint`, where the last one left off, without a search.
[[gnu::always_inline]] inline size_t HeldIndex(std::span<const HeldEntry> held, uint32_t position,
                                               size_t hint) {
  if (hint <= held.size() && (hint == held.size() || held[hint].last_slot() >= position) &&
      (hint == 0 || held[hint - 1].last_slot() < position)) {
    return hint;
  }
  return static_cast<size_t>(
      std::partition_point(held.begin(), held.end(),
                           [&](const HeldEntry& e) { return e.last_slot() < position; }) -
      held.begin());
}

// The first of `held`, from index `at` on, that a search for `pattern` and `attributes`
// admits, `position` moved past each entry passed; held.size() where the held entries end
// before it (at an end marker, or past the last). The entries held are what ReadEntry would
// read one by one, with no error among them.
[[gnu::always_inline]] inline size_t NextHeld(std::span<const HeldEntry> held, size_t at,
                                              uint32_t& position, const NameTemplate& pattern,
                                              uint8_t attributes) {
  // "*.*" matches every name; only another pattern needs the entries' templates.
  if (SameTemplate(pattern, kEveryName)) {
    for (; at < held.size(); ++at) {
      const HeldEntry& entry = held[at];
      if (entry.end_marker()) break;
      position = entry.slot + 1u;
      if (Admits(attributes, entry.attributes())) return at;
    }
    return held.size();
  }
  for (; at < held.size(); ++at) {
    const HeldEntry& entry = held[at];
    if (entry.end_marker()) break;
    position = entry.slot + 1u;
    if (Admits(attributes, entry.attributes()) && Matches(pattern, entry.name_template())) {
      return at;
    }
  }
  return held.size();
}

// NextHeld for a pattern other than "*.*", its template at `pattern`: kept out of the find
// next that goes on in a listing of every name.
[[gnu::noinline]] size_t NextMatching(std::span<const HeldEntry> held, size_t at,
                                      uint32_t& position, const uint8_t* pattern,
                                      uint8_t attributes) {
  NameTemplate name_template;
  std::memcpy(name_template.data(), pattern, name_template.size());
  return NextHeld(held, at, position, name_template, attributes);
}

// Copies `size` bytes (9 to 21) of a found entry as two copies of fixed size that overlap,
// and the NUL after them.
void CopyFound(uint8_t* to, const uint8_t* from, size_t size) {
  if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  }
  to[size] = 0;
}

// The bytes of a word below byte `count` (0 to 8 and more).
constexpr uint64_t Below(size_t count) {
  return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
}

// For a found entry of each size (9 to 21 bytes), the masks of the area's bytes 8 to 15 and 16
// to 21: those the entry's bytes fill, and those that keep what was there (the byte between
// is the NUL).
struct FoundMasks {
  uint64_t middle_found, middle_kept, end_found, end_kept;
};
constexpr auto kFoundMasks = [] {
  std::array<FoundMasks, HeldEntry::kFoundSize + 1> masks{};
  for (size_t size = HeldEntry::kName; size < masks.size(); ++size) {
    masks[size] = {Below(size - 8), ~Below(size - 7), Below(size > 16 ? size - 16 : 0),
                   ~Below(size > 15 ? size - 15 : 0)};
  }
  return masks;
}();

// Writes `size` bytes (9 to 21) of a found entry at `to`, the DTA's attribute byte, with the
// NUL after them and the rest of the area's 22 bytes as they were, as four stores of 8, 8, 4
// and 2 bytes at fixed places: a program that reads the area in those pieces (as the library
// does) takes each from one store, rather than waiting for stores of other sizes to reach the
// cache. The 21 bytes at `from` are read as words, none past them.
inline void PutFound(uint8_t* to, const uint8_t* from, size_t size) {
  static_assert(dta::kSize - dta::kAttribute == 22 && HeldEntry::kFoundSize == 21 &&
                HeldEntry::kName == 9);
  const FoundMasks& masks = kFoundMasks[size];
  const uint64_t middle = (LoadLittle<uint64_t>(from + 8) & masks.middle_found) |
                          (LoadLittle<uint64_t>(to + 8) & masks.middle_kept);
  const uint64_t old_end = LoadLittle<uint32_t>(to + 16) | uint64_t{LoadLittle<uint16_t>(to + 20)}
                                                               << 32;
  const uint64_t end =
      ((LoadLittle<uint64_t>(from + 13) >> 24) & masks.end_found) | (old_end & masks.end_kept);
  StoreLittle(to, LoadLittle<uint64_t>(from));
  StoreLittle(to + 8, middle);
  StoreLittle(to + 16, static_cast<uint32_t>(end));
  StoreLittle(to + 20, static_cast<uint16_t>(end >> 32));
}

// Whether the 11 bytes of a template at `bytes` are "*.*"'s: two words read where they lie,
// since a copy of them would be read back before its stores reach the cache.
inline bool EveryNameAt(const uint8_t* bytes) {
  constexpr uint64_t kAsks = 0x3F3F3F3F3F3F3F3Fu;  // '?' in every byte
  static_assert(kEveryName[0] == 0x3F && kEveryName[10] == 0x3F);
  uint64_t low = 0, high = 0;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + 3, sizeof high);
  return ((low ^ kAsks) | (high ^ kAsks)) == 0;
}

}  // namespace

bool DosKernel::FindNextHeld(uint8_t* dta) {
  const int drive = dta[dta::kDrive] - 1;
  const DirectoryId dir = Word(dta + dta::kDirectory) | Word(dta + dta::kDirectory + 2) << 16;
  uint32_t position = Word(dta + dta::kPositionLow) | Word(dta + dta::kPositionHigh) << 16;
  HeldSearch& last = held_search_;
  // Going on where the last find left off: the entry after it, without a search.
  size_t at = drive == last.drive && dir == last.dir && position == last.position
                  ? last.next
                  : TakeHeld(drive, dir, position);
  if (at == kNoHeld) return false;
  const uint8_t attributes = dta[dta::kSearchAttribute];
  at = EveryNameAt(dta + dta::kTemplate)
           ? NextHeld(last.held, at, position, kEveryName, attributes)
           : NextMatching(last.held, at, position, dta + dta::kTemplate, attributes);
  if (at == last.held.size()) return false;
  PutHeld(dta, at);
  return true;
}

void DosKernel::PutHeld(uint8_t* dta, size_t at) {
  // The position after the entry found: where the search goes on.
  HeldSearch& last = held_search_;
  const HeldEntry& entry = last.held[at];
  const uint32_t position = entry.slot + 1u;
  last.next = at + 1;
  last.position = position;
  PutWord(dta + dta::kPositionLow, position & 0xFFFF);
  PutWord(dta + dta::kPositionHigh, position >> 16);
  PutFound(dta + dta::kAttribute, entry.found.data(), entry.found_size());
}

void DosKernel::FindNext(Registers& r) {
  // A listing of every name, going on where the last find left off among the entries the
  // drive holds: the next entry the search admits, found and written in place with no call
  // (so that nothing needs saving around one). Anything else, as FindNextAny does it.
  if (uint8_t* dta = dta_plain_; dta != nullptr) {
    const HeldSearch& last = held_search_;
    const uint8_t attributes = dta[dta::kSearchAttribute];
    if (dta[dta::kDrive] - 1 == last.drive &&
        LoadLittle<uint32_t>(dta + dta::kDirectory) == last.dir &&
        (Word(dta + dta::kPositionLow) | Word(dta + dta::kPositionHigh) << 16) == last.position &&
        attributes != attr::kVolumeLabel && EveryNameAt(dta + dta::kTemplate)) {
      // What Admits refuses: a label, and hidden, system and directory entries not asked for.
      const uint8_t refused =
          attr::kVolumeLabel | ((attr::kHidden | attr::kSystem | attr::kDirectory) & ~attributes);
      for (size_t at = last.next; at < last.held.size(); ++at) {
        const HeldEntry& entry = last.held[at];
        if (entry.end_marker()) break;
        if ((entry.attributes() & refused) == 0) {
          PutHeld(dta, at);
          r.ax = 0;
          return;
        }
      }
    }
  }
  FindNextAny(r);
}

void DosKernel::FindNextAny(Registers& r) {
  // Where the DTA lies whole in conventional memory and the entry is among those the drive
  // holds, all of the find is done in place; else as FindNextRead does it.
  if (dta_plain_ != nullptr && FindNextHeld(dta_plain_)) {
    r.ax = 0;
    return;
  }
  FindNextRead(r);
}

size_t DosKernel::TakeHeld(int drive, DirectoryId dir, uint32_t position) {
  HeldSearch& last = held_search_;
  if (drive != last.drive || dir != last.dir) {
    if (!Valid(drive)) return kNoHeld;
    ForgetHeld();
    std::span<const HeldEntry> held = drives_[drive]->HeldEntries(dir);
    if (held.empty()) return kNoHeld;
    last.drive = drive;
    last.dir = dir;
    last.held = held;
  }
  return HeldIndex(last.held, position, last.next);
}

DriveStatus DosKernel::Continue(Search& search, Found& out) {
  ForgetHeld();
  std::span<const HeldEntry> held = drives_[search.drive]->HeldEntries(search.dir);
  if (held.empty()) return ReadOn(search, out);
  HeldSearch& last = held_search_;
  const size_t at = NextHeld(held, HeldIndex(held, search.position, last.next), search.position,
                             search.name_template, search.attributes);
  if (at == held.size()) return ReadOn(search, out);
  last = {search.drive, search.dir, held, at + 1, search.position};
  out = {held[at].found.data(), held[at].found_size()};
  return DriveStatus::Ok();
}

DriveStatus DosKernel::ReadOn(Search& search, Found& out) {
  ForgetHeld();
  Drive* volume = drives_[search.drive].get();
  DirEntry& found = found_;
  for (;;) {
    uint32_t next = search.position;
    DriveStatus status =
        Access(search.drive, false, DriveStatus::Error(dos_error::kNoMoreFiles), [&] {
          next = search.position;
          return volume->ReadEntry(search.dir, next, found);
        });
    // A drive that does not move on ends the listing rather than looping.
    if (status.ok() && next <= search.position) {
      status = DriveStatus::Error(dos_error::kNoMoreFiles);
    }
    if (!status.ok()) return status;
    search.position = next;
    if (!Admits(search.attributes, found.attributes)) continue;
    if (found.name_template[0] == '\0') found.name_template = TemplateOfName(found.name);
    if (Matches(search.name_template, found.name_template)) break;
  }
  uint8_t* bytes = found_bytes_.data();
  bytes[0] = found.attributes;
  PutWord(bytes + HeldEntry::kTime, found.time);
  PutWord(bytes + HeldEntry::kDate, found.date);
  PutWord(bytes + HeldEntry::kSize, found.size & 0xFFFF);
  PutWord(bytes + HeldEntry::kSize + 2, found.size >> 16);
  size_t length = std::min<size_t>(found.name.size(), dta::kNameSize - 1);
  found.name.copy(reinterpret_cast<char*>(bytes + HeldEntry::kName), length);
  out = {bytes, HeldEntry::kName + length};
  return DriveStatus::Ok();
}

// The DTA as one block, written in place where it lies in conventional memory: the search
// state, the entry found, its name and NUL. The bytes after the NUL stay as they were. A find
// next read the state from where it lies, so in place only its position changes.
void DosKernel::WriteSearch(const Search& search, const Found& found, bool state_in_place) {
  static_assert(dta::kTime - dta::kAttribute == HeldEntry::kTime &&
                dta::kDate - dta::kAttribute == HeldEntry::kDate &&
                dta::kFileSize - dta::kAttribute == HeldEntry::kSize &&
                dta::kName - dta::kAttribute == HeldEntry::kName);
  size_t size = dta::kAttribute + found.size + 1;
  uint8_t buffer[dta::kSize];
  uint8_t* in_place = machine_.memory().Plain(dta_.segment, dta_.offset, size);
  const uint8_t* whole = machine_.memory().Plain(dta_.segment, dta_.offset, dta::kSize);
  uint8_t* bytes = in_place != nullptr ? in_place : buffer;
  if (in_place == nullptr || !state_in_place) {
    bytes[dta::kDrive] = static_cast<uint8_t>(search.drive + 1);
    std::memcpy(bytes + dta::kTemplate, search.name_template.data(), search.name_template.size());
    bytes[dta::kSearchAttribute] = search.attributes;
    PutWord(bytes + dta::kDirectory, search.dir & 0xFFFF);
    PutWord(bytes + dta::kDirectory + 2, search.dir >> 16);
  }
  PutWord(bytes + dta::kPositionLow, search.position & 0xFFFF);
  PutWord(bytes + dta::kPositionHigh, search.position >> 16);
  if (whole != nullptr) {
    PutFound(bytes + dta::kAttribute, found.bytes, found.size);
  } else {
    CopyFound(bytes + dta::kAttribute, found.bytes, found.size);
  }
  if (in_place == nullptr) {
    machine_.memory().WriteBlock(dta_.segment, dta_.offset, std::span<const uint8_t>(buffer, size));
  }
}

void DosKernel::EndSearch() {
  machine_.memory().Write8(dta_.segment, dta_.offset, 0);
}

uint8_t DosKernel::RaiseCritical(int drive, uint8_t code, bool write) {
  FarPointer handler = machine_.Vector(0x24);
  if (handler == kDefaultCriticalHandler) {
    // "Abort, Retry, Fail?" would stand on the screen; the answer taken is Fail.
    ++default_prompts_;
    return critical_answer::kFail;
  }
  Registers r;
  uint8_t ah = kCriticalAllowed | kCriticalDirectoryArea | (write ? 0x01 : 0x00);
  r.ax = static_cast<uint16_t>(ah << 8 | drive);
  r.di = code;
  if (!machine_.Call(handler, r)) return critical_answer::kFail;
  return r.al();
}

}  // namespace pc

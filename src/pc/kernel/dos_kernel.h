// The DOS kernel of the emulated PC: interrupt 21h with its drives, per-drive current
// directories, the disk transfer area and the critical-error handler.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc/drives/drive.h"
#include "pc/registers.h"

namespace pc {

class Machine;

/// Answers of an interrupt 24h handler in AL.
namespace critical_answer {
inline constexpr uint8_t kIgnore = 0;
inline constexpr uint8_t kRetry = 1;
inline constexpr uint8_t kAbort = 2;
inline constexpr uint8_t kFail = 3;
}  // namespace critical_answer

/// Drive numbers of the letters a machine's drives go in (0 = A:).
inline constexpr int kDriveA = 0;
inline constexpr int kDriveC = 2;
inline constexpr int kDriveD = 3;

/// The DOS version a machine reports unless it is told otherwise: 6.22.
inline constexpr uint8_t kDefaultDosMajor = 6;
inline constexpr uint8_t kDefaultDosMinor = 22;

/// Exit code of a program that a critical-error handler aborted.
inline constexpr int kCriticalAbortExitCode = 2;

/// Where the default critical-error handler lives: the vector 24h points here at start.
inline constexpr FarPointer kDefaultCriticalHandler{0x0070, 0x0100};

/// Interrupt 21h of one machine. Each step of a call returns a DriveStatus, a critical error
/// already put to the handler; only the registers carry the DOS error byte. An Abort answer
/// ends the program through the console (the one exception, which unwinds the program that
/// made the call).
class DosKernel {
 public:
  explicit DosKernel(Machine& machine);
  ~DosKernel();
  DosKernel(const DosKernel&) = delete;
  DosKernel& operator=(const DosKernel&) = delete;

  /// Puts a drive in a letter (0 = A:), its current directory at the root. A: holds the
  /// empty floppy from the start.
  void Mount(int drive, std::unique_ptr<Drive> volume);
  Drive* drive(int number);  // the drive may be called through it: held entries are let go

  /// The drive that is current (0 = A:).
  void SetCurrentDrive(int drive);
  int current_drive() const { return current_drive_; }

  /// The current directory of a drive as function 47h reports it ("" for the root).
  std::string current_directory(int drive) const;

  /// The directories from the root of drive `drive` (0 = A:) down to the one at `path` (DOS
  /// names separated by "\", from the root; "" is the root), found as a change of directory
  /// finds them but with no critical error put to a handler: their ids, the root's first.
  /// Empty when the drive holds no such directory.
  std::vector<DirectoryId> ResolveDirectory(int drive, const std::string& path);

  /// What function 30h reports.
  void SetVersion(uint8_t major, uint8_t minor);

  /// Interrupt 21h. (Inline, so that a find next goes from the machine's call straight to its
  /// own path.)
  void Int21(Registers& r) {
    r.carry = false;
    if (r.ah() == 0x4F) return FindNext(r);
    // Any other function may call a drive; one that does not loses little.
    ForgetHeld();
    Others(r);
  }

  /// Prompts the default critical-error handler stood for ("Abort, Retry, Fail?").
  int default_handler_prompts() const { return default_prompts_; }

 private:
  // A directory reached on a drive: its names from the root down and their ids (ids[0] is
  // the root, so ids has one element more than names).
  struct Location {
    std::vector<std::string> names;
    std::vector<DirectoryId> ids;
  };
  // A path parsed for a call: its drive, where it starts and its components as templates
  // ("." and ".." as kDotTemplate and kDotDotTemplate).
  struct Request {
    int drive = 0;
    bool absolute = false;
    std::vector<NameTemplate> parts;
  };

  // The functions of interrupt 21h: a find next, kept apart so that the calls made most often
  // go through the least code, and all the others.
  [[gnu::noinline]] void FindNext(Registers& r);
  // Every find next that FindNext's own path does not answer.
  [[gnu::noinline]] void FindNextAny(Registers& r);
  [[gnu::noinline]] void Others(Registers& r);
  void SelectDrive(Registers& r);
  void GetCurrentDirectory(Registers& r);
  void ChangeDirectory(Registers& r);
  void MakeDirectory(Registers& r);
  void RemoveDirectory(Registers& r);
  void FindFirst(Registers& r);
  void SetDta(FarPointer dta);
  void FreeSpace(Registers& r);
  void Ioctl(Registers& r);

  // Reads the NUL-terminated path at DS:DX and parses it.
  DriveStatus ParseRequest(const Registers& r, bool final_wildcards, Request& out);
  // Parses the path at DS:DX, checks that its drive is ready and sets `at` where the path
  // starts.
  DriveStatus Start(const Registers& r, bool final_wildcards, Request& request, Location& at);
  // Walks the first `count` of `parts` from `from` on the request's drive.
  DriveStatus Walk(int drive, const std::vector<NameTemplate>& parts, size_t count, Location& from);
  // Finds the entry whose template is `name_template` in `dir` ("." and ".." and labels passed
  // over).
  DriveStatus Lookup(int drive, DirectoryId dir, const NameTemplate& name_template,
                     DirEntry& entry);
  // The drive's answer to "are you there", with critical errors handled.
  DriveStatus CheckReady(int drive);
  // Where a search starts, and from where a find next goes on.
  struct Search {
    int drive = 0;
    NameTemplate name_template{};
    uint8_t attributes = 0;
    uint32_t position = 0;
    DirectoryId dir = 0;
  };
  // The entry a search found, as the DTA takes it from its attribute byte on: `size` bytes of
  // a HeldEntry's `found` form, the name's NUL after them.
  struct Found {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
  };
  // All of a find next where the DTA lies whole in conventional memory at `dta` and the entry
  // it finds is one the drive holds: true when it found it there; false, with nothing written,
  // where the general path is to answer.
  [[gnu::always_inline]] inline bool FindNextHeld(uint8_t* dta);
  // Writes the held entry `at` of the last search into the DTA at `dta` with the position after
  // it, and keeps where the search goes on.
  [[gnu::always_inline]] inline void PutHeld(uint8_t* dta, size_t at);
  // Where a find next that does not go on from the last one starts among the held entries of
  // `dir` on `drive`: kNoHeld where the drive holds none.
  static constexpr size_t kNoHeld = SIZE_MAX;
  [[gnu::noinline]] size_t TakeHeld(int drive, DirectoryId dir, uint32_t position);
  // A find next from the DTA's bytes wherever they lie, read entry by entry where need be.
  [[gnu::noinline]] void FindNextRead(Registers& r);
  // Reads on from `search` to the next entry that the search admits: through the entries the
  // drive holds while they last, then entry by entry.
  DriveStatus Continue(Search& search, Found& found);
  // Continue's reading entry by entry through ReadEntry, kept apart from its loop over the
  // held entries so that the loop stays small.
  [[gnu::noinline]] DriveStatus ReadOn(Search& search, Found& found);
  // Writes the search and the entry found into the DTA; with `state_in_place`, the search state
  // lies there already (read in place by a find next) but for its position.
  void WriteSearch(const Search& search, const Found& found, bool state_in_place = false);
  void EndSearch();

  // Runs a drive operation; a critical error goes to the interrupt 24h handler, whose answer
  // decides: Fail gives error 83, Retry runs the operation again (a few times at most), Ignore
  // gives `ignored`, Abort ends the program.
  template <typename Operation>
  DriveStatus Access(int drive, bool write, DriveStatus ignored, Operation&& operation);
  uint8_t RaiseCritical(int drive, uint8_t code, bool write);

  bool Valid(int drive) const { return drive >= 0 && drive < 26 && drives_[drive] != nullptr; }
  static std::string Joined(const std::vector<std::string>& names);

  Machine& machine_;
  std::array<std::unique_ptr<Drive>, 26> drives_;
  std::array<Location, 26> current_dirs_;
  int current_drive_ = kDriveC;
  uint8_t version_major_ = kDefaultDosMajor, version_minor_ = kDefaultDosMinor;
  FarPointer dta_{};
  uint8_t* dta_plain_ = nullptr;  // the DTA's bytes where it lies whole in conventional memory
  DirEntry found_;  // the entry a search read last, kept so that its name keeps its storage
  std::array<uint8_t, HeldEntry::kFoundSize> found_bytes_{};  // and its DTA form
  // The held entries a search went on in last, kept while no other call reaches the drive
  // (they last until then), so that a find next in the same directory asks the drive nothing;
  // `drive` is kNoHeldDrive once the drive has been called since, which no DTA's drive byte
  // (0 to 255, less one) can match. `next` is the held entry after the one
  // found last, where a search goes on, and `position` the read position written with it.
  static constexpr int kNoHeldDrive = -2;
  struct HeldSearch {
    int drive = kNoHeldDrive;
    DirectoryId dir = 0;
    std::span<const HeldEntry> held;
    size_t next = 0;
    uint32_t position = 0;
  };
  void ForgetHeld() { held_search_.drive = kNoHeldDrive; }
  HeldSearch held_search_;
  int default_prompts_ = 0;
};

}  // namespace pc

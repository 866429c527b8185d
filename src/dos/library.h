// What the library services share: the machine's face, the critical-error traps, the
// search-result buffer (the disk transfer area) and the buffers in the program's memory
// through which strings go to and from DOS.
#pragma once

#include <cstdint>
#include <string>

#include "dos/error_code.h"
#include "pc/platform.h"

namespace dos {

/// How DOS ended one request: done, or failed (carry set) with a DOS error number.
struct DosResult {
  bool failed = false;
  uint16_t dosError = 0;
};

/// Segment of the program's data in the emulated memory, where the library's buffers lie.
inline constexpr uint16_t kDataSegment = 0x2000;

/// An interrupt 24h handler that records the critical-error code and answers Fail, so DOS
/// fails the pending call and no prompt reaches the user.
class CriticalErrorTrap {
 public:
  /// A shared trap installs only when it is not installed already, and its record is reset
  /// each time a result is mapped. The handler is registered with the platform here, so the
  /// trap must stay where it is while the platform lives.
  CriticalErrorTrap(pc::Platform& platform, bool shared);
  CriticalErrorTrap(const CriticalErrorTrap&) = delete;
  CriticalErrorTrap& operator=(const CriticalErrorTrap&) = delete;

  /// Keeps the interrupt 24h vector, points it at the trap, clears the record. Installs nest:
  /// only the outermost one keeps the vector. (Inline with Remove and Map: they stand around
  /// every request of a directory's listing.)
  void Install() {
    if (depth_++ == 0) Point();
    recorded_ = 0;
  }
  /// Puts the kept vector back once every Install has had its Remove.
  void Remove() {
    if (depth_ == 0 || --depth_ > 0) return;
    PutBack();
  }

  void ClearRecord() { recorded_ = 0; }
  int16_t recorded() const { return recorded_; }

  /// The ErrorCode of a request that ended as `result`: the recorded critical-error code if
  /// any, else 256 + the DOS error when the request failed, else 0.
  int16_t Map(const DosResult& result) {
    if (recorded_ != 0) {
      int16_t code = recorded_;
      if (shared_) recorded_ = 0;
      return code;
    }
    if (result.failed) return error_code::FromDosError(result.dosError);
    return error_code::kSuccess;
  }

 private:
  // The outermost Install's and Remove's work on the vector.
  void Point();
  void PutBack();

  pc::Platform& platform_;
  bool shared_;
  int depth_ = 0;  // installs not yet removed; the outermost pair keeps and restores
  pc::FarPointer kept_{};
  pc::FarPointer handler_{};
  int16_t recorded_ = 0;
};

/// The library's shared runtime.
class Library {
 public:
  explicit Library(pc::Platform& platform);
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  pc::Platform& platform() { return platform_; }
  /// The copy of the trap that DiskInfo, FindFile and ReadDirTree share.
  CriticalErrorTrap& shared_trap() { return sharedTrap_; }
  /// DirOp's own copy.
  CriticalErrorTrap& dir_op_trap() { return dirOpTrap_; }

  /// The 43-byte search-result buffer.
  pc::FarPointer dta() const { return {kDataSegment, kDtaOffset}; }
  /// The buffer's bytes where they can be read in place (see Platform::PlainBytes), or null.
  const uint8_t* dta_bytes() const { return dtaBytes_; }

  /// Copies `text` up to its first NUL (or all of it), then a NUL, into string buffer `slot`
  /// (0 or 1) and returns its address. A text longer than the buffer is cut.
  pc::FarPointer PutString(const std::string& text, int slot = 0);

  /// The 64-byte buffer that function 47h writes a directory into.
  pc::FarPointer directory_buffer() const { return {kDataSegment, kDirectoryOffset}; }

  /// Reads up to `max` bytes from emulated memory, stopping before a NUL.
  std::string ReadString(pc::FarPointer at, size_t max) const;

  static constexpr uint16_t kStringSize = 256;
  static constexpr uint16_t kDirectorySize = 64;

 private:
  static constexpr uint16_t kDtaOffset = 0x0000;
  static constexpr uint16_t kDirectoryOffset = 0x0040;
  static constexpr uint16_t kStringOffset = 0x0100;

  pc::Platform& platform_;
  CriticalErrorTrap sharedTrap_;
  CriticalErrorTrap dirOpTrap_;
  const uint8_t* dtaBytes_;
};

/// Copies `directory` and a NUL into the first characters of `out`, as function 47h writes a
/// directory into a caller's string: the rest of `out` stays as it was, and nothing goes past
/// its end.
void CopyDirectory(const std::string& directory, std::string& out);

}  // namespace dos

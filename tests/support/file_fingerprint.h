// What a test must leave unchanged in a file it only reads: its size, its modification time
// and its bytes.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

/// A file's size, modification time and a hash of its data, holes of a sparse file skipped
/// (so a file that claims terabytes costs only what it holds).
struct FileFingerprint {
  uint64_t size = 0;
  int64_t modified_ns = 0;
  uint64_t hash = 0;
  bool operator==(const FileFingerprint&) const = default;
};

/// The fingerprint of the file at `path`; all zero when it cannot be read.
FileFingerprint FingerprintOf(const std::string& path);

}  // namespace testing_support

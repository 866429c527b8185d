// libarchive reading from a disk: the one place where its callbacks meet the disk seam, for
// the compressed streams, the archives and the ISO 9660 reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/drives/disk.h"

struct archive;

namespace app {

/// What libarchive is to recognise.
enum class ArchiveFormats {
  kStreamsAndArchives,  // every compression filter; zip, 7z, rar, tar, or else the raw stream
  kIso9660,             // an ISO 9660 volume, uncompressed
};

/// One libarchive reader over a disk, which it reads in order and seeks on.
class ArchiveReader {
 public:
  /// Opens `disk` (which must outlive the reader) for `formats`, with `options` set (libarchive
  /// option text, may be empty). Returns nullptr with libarchive's reason.
  static std::unique_ptr<ArchiveReader> Open(pc::Disk& disk, ArchiveFormats formats,
                                             const std::string& options, std::string* error);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  struct archive* get() const {
    return archive_;
  }

  /// libarchive's last reason (or the disk's, where a read of it failed), on one line.
  std::string Reason() const;

 private:
  friend struct ArchiveCallbacks;
  explicit ArchiveReader(pc::Disk& disk);

  pc::Disk& disk_;
  struct archive* archive_ = nullptr;
  uint64_t position_ = 0;
  std::vector<uint8_t> buffer_;
  std::string failure_;  // a failed read of the disk
};

}  // namespace app

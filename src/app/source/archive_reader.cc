// libarchive's read, skip and seek callbacks over a disk.
#include "app/source/archive_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/source/format_libraries.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// Lets libarchive read an archive straight from a disk object. Open builds the reader, enables the
// formats asked for and registers the callbacks, with the reader itself as their data. From then
// on libarchive pulls blocks through Read and moves with Skip and Seek, all three sharing one
// position. A disk error met on the way is kept in the reader, where Reason finds it.
constexpr size_t kReadBytes = 256 * 1024;

}  // namespace

/// libarchive's callbacks, reading the disk in order.
struct ArchiveCallbacks {
  static la_ssize_t Read(struct archive* a, void* self, const void** buffer);
  static la_int64_t Skip(struct archive*, void* self, la_int64_t request);
  static la_int64_t Seek(struct archive*, void* self, la_int64_t offset, int whence);
};

ArchiveReader::ArchiveReader(pc::Disk& disk) : disk_(disk), buffer_(kReadBytes) {}

// The handle is null when Open could not create one. The buffer outlives the free here, as members
// are destroyed after this body.
ArchiveReader::~ArchiveReader() {
  if (archive_ != nullptr) Archive().archive_read_free(archive_);
}

std::unique_ptr<ArchiveReader> ArchiveReader::Open(pc::Disk& disk, ArchiveFormats formats,
                                                   const std::string& options, std::string* error) {
  if (!LoadLibraryTable<ArchiveLibrary>(error)) return nullptr;
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader(disk));
  struct archive* a = Archive().archive_read_new();
  if (a == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  // The reader owns the handle from here on, so each early return below frees it.
  reader->archive_ = a;
  if (formats == ArchiveFormats::kIso9660) {
    Archive().archive_read_support_format_iso9660(a);
  } else {
    Archive().archive_read_support_filter_all(a);
    Archive().archive_read_support_format_zip(a);
    Archive().archive_read_support_format_7zip(a);
    Archive().archive_read_support_format_rar(a);
    Archive().archive_read_support_format_rar5(a);
    Archive().archive_read_support_format_tar(a);
    Archive().archive_read_support_format_raw(a);  // bids last: a stream holding no archive
  }
  if (!options.empty() && Archive().archive_read_set_options(a, options.c_str()) != ARCHIVE_OK) {
    *error = reader->Reason();
    return nullptr;
  }
  Archive().archive_read_set_read_callback(a, ArchiveCallbacks::Read);
  Archive().archive_read_set_skip_callback(a, ArchiveCallbacks::Skip);
  Archive().archive_read_set_seek_callback(a, ArchiveCallbacks::Seek);
  // The raw pointer stays valid after the return: moving the unique_ptr does not move the reader.
  Archive().archive_read_set_callback_data(a, reader.get());
  // Opening already reads data to recognise filters, so the callbacks must be set by now.
  if (Archive().archive_read_open1(a) != ARCHIVE_OK) {
    *error = reader->Reason();
    return nullptr;
  }
  return reader;
}

std::string ArchiveReader::Reason() const {
  // The disk's own failure goes before libarchive's message, which may only describe what followed
  // from it.
  if (!failure_.empty()) return failure_;
  const char* said = Archive().archive_error_string(archive_);
  std::string reason = said != nullptr ? said : "unreadable";
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
  return pc::PrintableText(reason);
}

la_ssize_t ArchiveCallbacks::Read(struct archive* a, void* self, const void** buffer) {
  auto* reader = static_cast<ArchiveReader*>(self);
  uint64_t size = reader->disk_.size();
  // Clamping the position keeps the subtraction from wrapping. With 600000 bytes and position
  // 524288, n is 75712; at or past the end it is 0, which libarchive takes as end of file.
  size_t n = static_cast<size_t>(
      std::min<uint64_t>(reader->buffer_.size(), size - std::min(size, reader->position_)));
  pc::DiskError error;
  if (n > 0 && !reader->disk_.Read(reader->position_, n, reader->buffer_.data(), &error)) {
    reader->failure_ = std::string("cannot be read: ") +
                       std::strerror(error.error_number != 0 ? error.error_number : EIO);
    Archive().archive_set_error(a, EIO, "%s", reader->failure_.c_str());
    return -1;
  }
  reader->position_ += n;
  *buffer = reader->buffer_.data();
  return static_cast<la_ssize_t>(n);
}

la_int64_t ArchiveCallbacks::Skip(struct archive*, void* self, la_int64_t request) {
  auto* reader = static_cast<ArchiveReader*>(self);
  uint64_t left = reader->disk_.size() - std::min(reader->disk_.size(), reader->position_);
  // A negative request counts as 0, and the skip stops at the end: at 900 of 1000, a request for
  // 500 moves and returns 100.
  uint64_t n = std::min<uint64_t>(left, static_cast<uint64_t>(std::max<la_int64_t>(0, request)));
  reader->position_ += n;
  return static_cast<la_int64_t>(n);
}

la_int64_t ArchiveCallbacks::Seek(struct archive*, void* self, la_int64_t offset, int whence) {
  auto* reader = static_cast<ArchiveReader*>(self);
  la_int64_t base = whence == SEEK_SET   ? 0
                    : whence == SEEK_CUR ? static_cast<la_int64_t>(reader->position_)
                                         : static_cast<la_int64_t>(reader->disk_.size());
  // From the end of a 1000-byte disk, offset -22 leads to 978. A target past the end is accepted,
  // and Read then returns 0; a negative one leaves the position unchanged.
  la_int64_t target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  reader->position_ = static_cast<uint64_t>(target);
  return target;
}

}  // namespace app

// Choosing and expanding the image of an archive.
#include "app/source/archive_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/source/archive_reader.h"
#include "app/source/disk_format.h"
#include "app/source/format_libraries.h"
#include "app/source/gzip_stream.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// The start of a member that tells whether it is a disk image.
constexpr size_t kHeadBytes = 64 * 1024;
constexpr size_t kSmallestDisk = 512;
// Names listed in a refusal before "and N more".
constexpr size_t kListedNames = 8;

/// The first bytes of a member as a disk of the member's size: reads past them fail.
class HeadDisk : public pc::Disk {
 public:
  HeadDisk(const std::vector<uint8_t>& head, uint64_t size) : head_(head), size_(size) {}
  uint64_t size() const override { return size_; }
  bool Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) override {
    if (offset > head_.size() || size > head_.size() - offset) {
      *error = {.missing = true, .error_number = 0, .call = "archive read"};
      return false;
    }
    std::memcpy(out, head_.data() + offset, size);
    return true;
  }

 private:
  const std::vector<uint8_t>& head_;
  uint64_t size_;
};

// Whether a member's first bytes are those of a disk image of any format read.
bool LooksLikeDisk(const std::vector<uint8_t>& head, uint64_t size) {
  if (size < kSmallestDisk || head.size() < kSmallestDisk) return false;
  HeadDisk disk(head, size);
  if (DetectFormat(disk).format != DiskFormat::kRaw) return true;
  // A FAT boot sector or a partition table: both end their sector in 55h AAh, and a boot
  // sector starts with a jump.
  bool signed_sector = head[510] == 0x55 && head[511] == 0xAA;
  return signed_sector || head[0] == 0xEB || head[0] == 0xE9;
}

// Up to `size` bytes of the current member.
std::vector<uint8_t> ReadHead(struct archive* a, size_t size) {
  std::vector<uint8_t> head(size);
  size_t filled = 0;
  while (filled < size) {
    la_ssize_t n = Archive().archive_read_data(a, head.data() + filled, size - filled);
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  head.resize(filled);
  return head;
}

bool ExpandMember(ArchiveReader& reader, const StoreLimits& limits,
                  std::unique_ptr<pc::FileDisk>* disk, std::string* error) {
  ImageStore store(limits);
  std::vector<uint8_t> chunk(256 * 1024);
  for (;;) {
    la_ssize_t n = Archive().archive_read_data(reader.get(), chunk.data(), chunk.size());
    if (n == 0) break;
    if (n < 0) {
      *error = reader.Reason();
      return false;
    }
    if (!store.Append(chunk.data(), static_cast<size_t>(n), error)) return false;
  }
  *disk = store.Finish(error);
  return *disk != nullptr;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < kListedNames; ++i) {
    text += (i > 0 ? ", " : "") + pc::PrintableText(names[i]);
  }
  if (names.size() > kListedNames) {
    text += " and " + std::to_string(names.size() - kListedNames) + " more";
  }
  return text;
}

// The last name of an archive path.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ExpandArchive(pc::Disk& disk, const std::string& outer, const std::string& member,
                   const StoreLimits& limits, ArchiveImage* image, std::string* error) {
  std::string reason;
  std::unique_ptr<ArchiveReader> reader =
      ArchiveReader::Open(disk, ArchiveFormats::kStreamsAndArchives, "", &reason);
  auto fail = [&](const std::string& why) {
    *error = outer + " " + why;
    return false;
  };
  if (reader == nullptr) return fail("cannot be read: " + reason);
  struct archive_entry* entry = nullptr;
  int status = Archive().archive_read_next_header(reader->get(), &entry);
  if (status < ARCHIVE_WARN) return fail("cannot be read: " + reader->Reason());
  const int format = Archive().archive_format(reader->get()) & ARCHIVE_FORMAT_BASE_MASK;
  image->formats = outer;
  if (status == ARCHIVE_OK && format == ARCHIVE_FORMAT_RAW) {
    // Plain bytes with no filter: libarchive did not find the stream its header began.
    if (Archive().archive_filter_count(reader->get()) <= 1) {
      return fail("cannot be read: its header is damaged");
    }
    if (!member.empty()) return fail("is a compressed stream, not an archive: it has no members");
    if (outer == "gzip") {
      reader.reset();
      if (!ExpandGzip(disk, limits, &image->disk, &reason)) return fail("stream" + reason);
      return true;
    }
    if (!ExpandMember(*reader, limits, &image->disk, &reason)) return fail("stream: " + reason);
    return true;
  }
  if (format == ARCHIVE_FORMAT_TAR && outer != "tar") image->formats += "+tar";
  const std::string kind = image->formats + " archive";

  // The members: the one named, or those that hold a disk image.
  std::vector<std::string> names, images, encrypted;
  size_t chosen = SIZE_MAX;
  for (size_t index = 0; status != ARCHIVE_EOF; ++index) {
    if (status < ARCHIVE_WARN) return fail("archive is damaged: " + reader->Reason());
    if (Archive().archive_entry_filetype(entry) == AE_IFREG) {
      const char* path = Archive().archive_entry_pathname(entry);
      std::string name = path != nullptr ? path : "";
      names.push_back(name);
      bool named = !member.empty() && (name == member || BaseName(name) == member);
      if (named && chosen != SIZE_MAX) {
        *error = kind + " holds several members named " + pc::PrintableText(member) +
                 ": give the whole path";
        return false;
      }
      if (named) chosen = index;
      if (member.empty() && Archive().archive_entry_is_encrypted(entry)) {
        encrypted.push_back(name);
      } else if (member.empty()) {
        uint64_t size = Archive().archive_entry_size_is_set(entry)
                            ? static_cast<uint64_t>(Archive().archive_entry_size(entry))
                            : UINT64_MAX;
        if (LooksLikeDisk(ReadHead(reader->get(), kHeadBytes), size)) {
          images.push_back(name);
          chosen = index;
        }
      }
    }
    status = Archive().archive_read_next_header(reader->get(), &entry);
  }
  if (!member.empty() && chosen == SIZE_MAX) {
    *error = kind + " holds no member " + pc::PrintableText(member) + " (it holds " +
             (names.empty() ? std::string("nothing") : NameList(names)) + ")";
    return false;
  }
  // Encrypted members cannot be looked into: where no other member is an image, they are why.
  if (member.empty() && images.empty() && !encrypted.empty()) {
    *error = kind +
             (encrypted.size() == 1 ? " member " + NameList(encrypted) + " is"
                                    : " members " + NameList(encrypted) + " are") +
             " encrypted: " + (encrypted.size() == 1 ? "it" : "they") +
             " cannot be read without the password";
    return false;
  }
  if (member.empty() && images.size() != 1) {
    *error =
        images.empty()
            ? kind + " holds no disk image (" +
                  (names.empty() ? std::string("it is empty") : "it holds " + NameList(names)) + ")"
            : kind + " holds " + std::to_string(images.size()) +
                  " disk images: " + NameList(images) + "; choose one as ARCHIVE:NAME";
    return false;
  }

  // Again from the start, to the chosen member.
  reader = ArchiveReader::Open(disk, ArchiveFormats::kStreamsAndArchives, "", &reason);
  if (reader == nullptr) return fail("cannot be read: " + reason);
  for (size_t index = 0;; ++index) {
    status = Archive().archive_read_next_header(reader->get(), &entry);
    if (status == ARCHIVE_EOF || status < ARCHIVE_WARN) {
      return fail("archive is damaged: " + reader->Reason());
    }
    if (index == chosen) break;
  }
  const char* path = Archive().archive_entry_pathname(entry);
  image->member = path != nullptr ? path : "";
  if (Archive().archive_entry_is_encrypted(entry)) {
    *error = kind + " member " + pc::PrintableText(image->member) +
             " is encrypted: it cannot be read without the password";
    return false;
  }
  if (!ExpandMember(*reader, limits, &image->disk, &reason)) {
    *error = kind + " member " + pc::PrintableText(image->member) + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace app

// The CD-ROM drive: the volume's tree, read twice by libarchive (once for the ISO 9660 names,
// once for the Rock Ridge or Joliet names), held in memory and listed as DOS lists it.
#include "app/source/iso_drive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "app/source/archive_reader.h"
#include "app/source/format_libraries.h"
#include "pc/drives/dos_time.h"
#include "pc/drives/host_names.h"

namespace app {
namespace {

// Builds a read-only directory tree from an ISO 9660 volume and answers drive calls from it. Mount
// does the work in a fixed order: it checks the primary descriptor, lists the volume twice, pairs
// the two lists by position, groups the entries by parent and gives each group its DOS names. A
// directory's id is its index in directories_, with the root at 0. The disk is released when Mount
// returns, so ReadEntry, RealName and FreeSpace use only what was stored.
constexpr uint64_t kDescriptors = 0x8000;
constexpr uint64_t kDescriptorBytes = 2048;
constexpr int kLastDescriptor = 64;  // descriptors looked at before the primary one is given up
// The largest cluster count that fits the 16-bit field FreeSpace fills.
constexpr uint32_t kMaxReportedClusters = 65535;
constexpr uint8_t kFileAttributes = pc::attr::kReadOnly;
constexpr uint8_t kDirectoryAttributes = pc::attr::kDirectory | pc::attr::kReadOnly;

/// One entry as a pass of the reader gives it.
struct Read {
  std::string path;
  bool directory = false;
  uint64_t size = 0;
  int64_t mtime = 0;
};

/// One entry of a directory as DOS lists it, with its names.
struct Listed {
  pc::DirEntry entry;
  // Empty for the label and the dot entries, which is how RealName knows to pass over them.
  std::string iso_name;
  std::string real_name;  // Rock Ridge or Joliet; empty where the passes do not agree
};

struct Directory {
  std::vector<Listed> listed;  // in listing order, with the label or the dot entries first
};

uint32_t Le32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool ReadPass(pc::Disk& disk, const std::string& options, std::vector<Read>* out,
              std::string* error) {
  std::unique_ptr<ArchiveReader> reader =
      ArchiveReader::Open(disk, ArchiveFormats::kIso9660, options, error);
  if (reader == nullptr) return false;
  struct archive_entry* entry = nullptr;
  for (;;) {
    // An entry that comes with a mere warning is still listed. Codes below ARCHIVE_WARN are
    // failures and end the whole pass, so a half-read tree is not mounted.
    int status = Archive().archive_read_next_header(reader->get(), &entry);
    if (status == ARCHIVE_EOF) return true;
    if (status < ARCHIVE_WARN) {
      *error = reader->Reason();
      return false;
    }
    const char* path = Archive().archive_entry_pathname(entry);
    std::string name = path != nullptr ? path : "";
    while (!name.empty() && name.back() == '/') name.pop_back();
    // The root's own entry is dropped, as Mount creates the root itself.
    if (name.empty() || name == ".") continue;
    out->push_back(
        {name, Archive().archive_entry_filetype(entry) == AE_IFDIR,
         static_cast<uint64_t>(std::max<la_int64_t>(0, Archive().archive_entry_size(entry))),
         static_cast<int64_t>(Archive().archive_entry_mtime(entry))});
  }
}

std::string_view LastName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
// "DOCS/A.TXT" gives "DOCS", and a name without a slash gives the empty path, which stands for the
// root. The view points into the argument, which must outlive it.
std::string_view ParentPath(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The names of the second pass for those of the first, where the two passes list the same
// entries in the same order (each pair of the same kind and size, under paired parents);
// nothing where they do not.
std::map<std::string, std::string> PairNames(const std::vector<Read>& iso,
                                             const std::vector<Read>& real) {
  // The root is paired with itself, so that top-level entries find a parent.
  std::map<std::string, std::string> paths{{"", ""}};  // ISO path -> real path
  if (iso.size() != real.size()) return {};
  for (size_t i = 0; i < iso.size(); ++i) {
    // A parent has to be listed before its children. With "DOCS" paired to "Documents",
    // "DOCS/A.TXT" may pair with "Documents/a.txt" but not with "Other/a.txt". One mismatch
    // discards all pairs, because a shifted list would give files each other's names.
    auto parent = paths.find(std::string(ParentPath(iso[i].path)));
    if (iso[i].directory != real[i].directory || iso[i].size != real[i].size ||
        parent == paths.end() || parent->second != ParentPath(real[i].path)) {
      return {};
    }
    paths[iso[i].path] = real[i].path;
  }
  return paths;
}

class IsoDrive : public pc::Drive {
 public:
  bool Mount(std::unique_ptr<pc::Disk> disk, std::string* error);

  pc::DirectoryId Root() const override { return 0; }
  // The caller keeps `position`, starting at 0; it moves on only when an entry is returned, so
  // asking again at the end gives the same answer.
  pc::DriveStatus ReadEntry(pc::DirectoryId dir, uint32_t& position, pc::DirEntry& entry) override {
    if (dir >= directories_.size()) return pc::DriveStatus::Error(pc::dos_error::kPathNotFound);
    const std::vector<Listed>& listed = directories_[dir].listed;
    if (position >= listed.size()) return pc::DriveStatus::Error(pc::dos_error::kNoMoreFiles);
    entry = listed[position++].entry;
    return pc::DriveStatus::Ok();
  }
  pc::DriveStatus MakeDirectory(pc::DirectoryId, const std::string&) override {
    return pc::DriveStatus::Error(pc::dos_error::kAccessDenied);
  }
  pc::DriveStatus RemoveDirectory(pc::DirectoryId, const std::string&) override {
    return pc::DriveStatus::Error(pc::dos_error::kAccessDenied);
  }
  pc::DriveStatus FreeSpace(pc::DiskSpace& space) override {
    // Up to 65535 sectors the size is exact, one sector a cluster; from 65536 the cast would wrap
    // to 0, so ScaleDiskSpace picks the figures.
    if (sectors_ <= kMaxReportedClusters) {
      space = {1, static_cast<uint16_t>(kDescriptorBytes), 0, static_cast<uint16_t>(sectors_)};
    } else {
      space = pc::ScaleDiskSpace(kDescriptorBytes, sectors_, 0);
    }
    return pc::DriveStatus::Ok();
  }
  // Prefers the name from the second pass, then the ISO name where the DOS name is only an alias
  // of it. No value means that there is no other name to show, or no such entry.
  std::optional<std::string> RealName(pc::DirectoryId parent,
                                      const std::string& dos_name) override {
    if (parent >= directories_.size()) return std::nullopt;
    for (const Listed& listed : directories_[parent].listed) {
      if (listed.entry.name != dos_name || listed.iso_name.empty()) continue;
      if (!listed.real_name.empty()) return listed.real_name;
      if (listed.iso_name != dos_name) return listed.iso_name;
    }
    return std::nullopt;
  }
  bool remote() const override { return true; }

 private:
  bool ReadDescriptor(pc::Disk& disk, std::string* error);
  pc::DirectoryId DirectoryOf(const std::string& path);
  void Name(std::vector<Listed>& listed);

  std::vector<Directory> directories_;
  std::map<std::string, pc::DirectoryId> ids_;  // by ISO path
  uint64_t sectors_ = 0;
  std::string label_;
};

bool IsoDrive::ReadDescriptor(pc::Disk& disk, std::string* error) {
  uint8_t descriptor[kDescriptorBytes];
  for (int n = 0; n < kLastDescriptor; ++n) {
    pc::DiskError failure;
    // Descriptors follow one another from byte 32768, so the second is at 34816. Type 255 ends the
    // set; a sector without the "CD001" mark is no descriptor.
    if (!disk.Read(kDescriptors + n * kDescriptorBytes, sizeof descriptor, descriptor, &failure) ||
        std::memcmp(descriptor + 1, "CD001", 5) != 0 || descriptor[0] == 255) {
      break;
    }
    if (descriptor[0] != 1) continue;
    // The field holds the number in both byte orders, the little-endian half first.
    sectors_ = Le32(descriptor + 80);
    uint32_t block = descriptor[128] | (uint32_t{descriptor[129]} << 8);
    if (block != kDescriptorBytes) {
      *error = "logical blocks of " + std::to_string(block) + " bytes (2048 expected)";
      return false;
    }
    // The product is 64-bit because sectors_ is. An image longer than its volume is accepted; only
    // a shorter one is refused.
    if (sectors_ * kDescriptorBytes > disk.size()) {
      *error = "it is truncated: the volume has " + std::to_string(sectors_ * kDescriptorBytes) +
               " bytes, the image " + std::to_string(disk.size());
      return false;
    }
    std::string id(reinterpret_cast<const char*>(descriptor + 40), 32);
    // For an identifier of spaces alone, npos + 1 is 0 and the whole text is erased, so the drive
    // gets no label.
    id.erase(id.find_last_not_of(' ') + 1);
    label_ = id.substr(0, 11);
    return true;
  }
  *error = "no primary volume descriptor";
  return false;
}

// Finds the id of a directory or makes one, so an entry may arrive before its parent does. Adding
// one can move directories_, so no reference into it may be held across this call.
pc::DirectoryId IsoDrive::DirectoryOf(const std::string& path) {
  auto found = ids_.find(path);
  if (found != ids_.end()) return found->second;
  pc::DirectoryId id = static_cast<pc::DirectoryId>(directories_.size());
  directories_.emplace_back();
  ids_.emplace(path, id);
  return id;
}

// Sorts a directory's entries by ISO name and gives them their DOS names.
void IsoDrive::Name(std::vector<Listed>& listed) {
  // dos[i] below belongs to listed[i], so the order must not change between collecting the names
  // and assigning them.
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.iso_name < b.iso_name; });
  std::vector<std::string> names;
  for (const Listed& l : listed) names.push_back(l.iso_name);
  std::vector<std::string> dos = pc::AssignDosNames(names);
  for (size_t i = 0; i < listed.size(); ++i) {
    listed[i].entry.name = dos[i];
    listed[i].entry.name_template = pc::TemplateOfName(dos[i]);
  }
}

bool IsoDrive::Mount(std::unique_ptr<pc::Disk> disk, std::string* error) {
  std::string reason;
  if (!ReadDescriptor(*disk, &reason)) {
    *error = "ISO 9660 volume cannot be read: " + reason;
    return false;
  }
  std::vector<Read> iso, real;
  // The first pass has both extensions turned off and so gives the plain ISO names; the second
  // lets the reader use its default choice.
  if (!ReadPass(*disk, "iso9660:!rockridge,iso9660:!joliet", &iso, &reason) ||
      !ReadPass(*disk, "", &real, &reason)) {
    *error = "ISO 9660 volume cannot be read: " + reason;
    return false;
  }
  std::map<std::string, std::string> real_paths = PairNames(iso, real);
  // Called before any entry is seen, so that the root gets id 0 and exists even on an empty
  // volume.
  DirectoryOf("");
  pc::DosTimePacker packer;
  std::vector<std::vector<Listed>> children;  // by directory id
  for (const Read& read : iso) {
    pc::DirectoryId parent = DirectoryOf(std::string(ParentPath(read.path)));
    Listed listed;
    listed.iso_name = std::string(LastName(read.path));
    auto real_path = real_paths.find(read.path);
    if (real_path != real_paths.end()) listed.real_name = std::string(LastName(real_path->second));
    pc::DosStamp stamp = packer.Pack(read.mtime);
    listed.entry.time = stamp.time;
    listed.entry.date = stamp.date;
    listed.entry.attributes = read.directory ? kDirectoryAttributes : kFileAttributes;
    // DOS sizes have 32 bits: a 5 GiB file is shown as 4294967295 bytes rather than as the
    // remainder, 1 GiB.
    listed.entry.size =
        read.directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(read.size, UINT32_MAX));
    if (read.directory) {
      listed.entry.child = DirectoryOf(read.path);
      listed.entry.enterable = true;
    }
    // Both calls of DirectoryOf above may have added a directory, so the list grows only after
    // them and `parent` is then in range.
    if (children.size() < directories_.size()) children.resize(directories_.size());
    children[parent].push_back(std::move(listed));
  }
  children.resize(directories_.size());
  // Each directory's parent, for "..".
  std::vector<pc::DirectoryId> parent_of(directories_.size(), 0);
  for (pc::DirectoryId dir = 0; dir < children.size(); ++dir) {
    for (const Listed& l : children[dir]) {
      // children holds no dot entries yet, so an enterable entry here is a real subdirectory and
      // not a link back up.
      if (l.entry.enterable) parent_of[l.entry.child] = dir;
    }
  }
  for (pc::DirectoryId dir = 0; dir < children.size(); ++dir) {
    Name(children[dir]);
    std::vector<Listed>& listed = directories_[dir].listed;
    if (dir == 0) {
      if (!label_.empty()) {
        Listed label;
        // An 11-character label is written like a file name: "MYVOLUME123" becomes "MYVOLUME.123".
        label.entry.name =
            label_.size() > 8 ? label_.substr(0, 8) + "." + label_.substr(8) : label_;
        label.entry.attributes = pc::attr::kVolumeLabel;
        listed.push_back(std::move(label));
      }
    } else {
      for (const char* dots : {".", ".."}) {
        Listed dot;
        dot.entry.name = dots;
        dot.entry.attributes = kDirectoryAttributes;
        // The second character tells the two apart: "." leads to the directory itself, ".." to its
        // parent.
        dot.entry.child = dots[1] == '\0' ? dir : parent_of[dir];
        dot.entry.enterable = true;
        listed.push_back(std::move(dot));
      }
    }
    for (Listed& l : children[dir]) listed.push_back(std::move(l));
  }
  return true;
}

}  // namespace

std::unique_ptr<pc::Drive> OpenIsoDrive(std::unique_ptr<pc::Disk> disk, std::string* error) {
  auto drive = std::make_unique<IsoDrive>();
  if (!drive->Mount(std::move(disk), error)) return nullptr;
  return drive;
}

}  // namespace app

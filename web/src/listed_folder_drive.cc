// The listed folder's directories, each a HostListing made once when the folder is opened.
#include "listed_folder_drive.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string_view>

#include "pc/drives/dos_time.h"
#include "pc/drives/host_listing.h"
#include "pc/drives/host_names.h"

namespace web {
namespace {

// Turns a flat list of slash-separated paths into a DOS drive that can be read but not changed.
// OpenListedFolder first builds a tree of folders, creating the parents that a path implies, and
// then makes one listing per folder. A folder's directory id is its index in both vectors, with
// the root at 0, so the two must keep the same order. The finished drive answers lookups from
// those listings alone.
constexpr uint64_t kBlockSize = 4096;
constexpr uint32_t kLargestSize = 0xFFFFFFFFu;

// One folder while the list is read: its entries by name, each a file or a subfolder.
struct Folder {
  struct Child {
    bool directory = false;
    uint64_t size = 0;
    int64_t modified = 0;
    pc::DirectoryId id = 0;  // a subfolder's
  };
  pc::DirectoryId parent = 0;
  std::map<std::string, Child> children;  // in byte order, as a host folder lists them
};

class ListedFolderDrive : public pc::Drive {
 public:
  ListedFolderDrive(std::vector<pc::HostListing> listings, uint64_t blocks, bool remote)
      : listings_(std::move(listings)), blocks_(blocks), remote_(remote) {}

  pc::DirectoryId Root() const override { return 0; }

  pc::DriveStatus ReadEntry(pc::DirectoryId dir, uint32_t& position, pc::DirEntry& entry) override {
    // The id is tested before it serves as an index, and an unknown directory ends the search just
    // like a position past the last entry. The position moves on only when an entry is delivered.
    if (dir >= listings_.size() || position >= listings_[dir].positions()) {
      return pc::DriveStatus::Error(pc::dos_error::kNoMoreFiles);
    }
    listings_[dir].Describe(position++, entry);
    return pc::DriveStatus::Ok();
  }

  pc::DriveStatus FindEntry(pc::DirectoryId dir, const pc::NameTemplate& name_template,
                            pc::DirEntry& entry) override {
    const int64_t index = dir < listings_.size() ? listings_[dir].Find(name_template) : -1;
    if (index < 0) return pc::DriveStatus::Error(pc::dos_error::kFileNotFound);
    pc::HostListing& listing = listings_[dir];
    // Find gives an index into the entries, while Describe counts positions with the dot entries
    // included: entry 0 of a subfolder is at position 2, entry 0 of the root at position 0.
    listing.Describe(static_cast<uint32_t>(index) + (listing.has_dots ? 2 : 0), entry);
    return pc::DriveStatus::Ok();
  }

  pc::DriveStatus MakeDirectory(pc::DirectoryId, const std::string&) override {
    return pc::DriveStatus::Error(pc::dos_error::kAccessDenied);
  }
  pc::DriveStatus RemoveDirectory(pc::DirectoryId, const std::string&) override {
    return pc::DriveStatus::Error(pc::dos_error::kAccessDenied);
  }

  pc::DriveStatus FreeSpace(pc::DiskSpace& space) override {
    space = pc::ScaleDiskSpace(kBlockSize, blocks_, 0);
    return pc::DriveStatus::Ok();
  }

  std::optional<std::string> RealName(pc::DirectoryId parent,
                                      const std::string& dos_name) override {
    if (parent >= listings_.size()) return std::nullopt;
    pc::HostListing& listing = listings_[parent];
    const int64_t index = listing.Find(pc::TemplateOfName(dos_name));
    if (index < 0) return std::nullopt;
    const pc::HostEntry& entry = listing.entries[static_cast<size_t>(index)];
    std::string shown;
    // The entry's name is turned back into text and compared, so a `dos_name` that matches only
    // after its conversion to a template is not accepted.
    pc::NameOfTemplate(entry.name_template, shown);
    if (shown != dos_name) return std::nullopt;
    std::string spare;
    return std::string(listing.HostName(entry, spare));
  }

  bool remote() const override { return remote_; }

 private:
  std::vector<pc::HostListing> listings_;  // by directory id
  uint64_t blocks_;
  bool remote_;
};

// Splits `path` into its names; false for an empty name, "." or "..".
bool SplitPath(std::string_view path, std::vector<std::string_view>* names) {
  names->clear();
  size_t start = 0;
  for (;;) {
    // Without a further slash, find gives npos, which min turns into the end of the path. "a/b"
    // yields "a" and "b"; "a/" leaves an empty last name and is refused, as are "/a" and an empty
    // path.
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    names->push_back(name);
    if (end == path.size()) return true;
    start = end + 1;
  }
}

// The listing of `folder` (directory `id`) as a host folder drive would read it.
pc::HostListing ListingOf(const Folder& folder, pc::DirectoryId id, pc::DosTimePacker& packer,
                          pc::DosNamer& namer) {
  pc::HostListing listing;
  listing.dir = id;
  listing.parent = folder.parent;
  listing.has_dots = id != 0;
  std::vector<std::string_view> names;
  for (const auto& [name, child] : folder.children) names.push_back(name);
  std::vector<pc::NameTemplate> templates(names.size());
  // templates[i] belongs to the i-th child, so the loop below must walk the map in the same order
  // as the one that filled `names`.
  namer.Assign(names, templates);
  size_t i = 0;
  for (const auto& [name, child] : folder.children) {
    pc::HostEntry& entry = listing.entries.emplace_back();
    entry.name_template = templates[i++];
    entry.attributes = child.directory ? pc::attr::kDirectory : pc::attr::kArchive;
    if (name[0] == '.') entry.attributes |= pc::attr::kHidden;
    entry.stamp = packer.Pack(child.modified);
    // A subfolder carries its id here, a file its size capped to 32 bits: a file of 5 GiB shows
    // 4294967295 bytes.
    entry.value = child.directory
                      ? child.id
                      : static_cast<uint32_t>(std::min<uint64_t>(child.size, kLargestSize));
    // Every host name is held (kNameHeld, the attributes' default): RealName gives them.
    listing.held_names.emplace_back(static_cast<uint32_t>(listing.entries.size() - 1),
                                    static_cast<uint32_t>(listing.names.size()));
    // The offset was taken before this append, so it points at the name's first byte: "A" and "BC"
    // start at 0 and 2.
    listing.names.append(name);
    listing.names += '\0';
  }
  return listing;
}

}  // namespace

std::unique_ptr<pc::Drive> OpenListedFolder(const std::vector<ListedEntry>& entries,
                                            const ListedFolderOptions& options,
                                            std::string* error) {
  std::vector<Folder> folders(1);
  uint64_t blocks = 0;
  std::vector<std::string_view> names;
  for (const ListedEntry& listed : entries) {
    if (!SplitPath(listed.path, &names)) {
      *error = "the folder holds a path that is not below it: " + listed.path;
      return nullptr;
    }
    pc::DirectoryId at = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      const bool last = i + 1 == names.size();
      const bool directory = !last || listed.directory;
      // A name already met keeps its child and id, so "a/b" and "a/c" share one folder. Names
      // compare byte by byte, so "A" and "a" are two children.
      auto [found, added] = folders[at].children.try_emplace(std::string(names[i]));
      Folder::Child& child = found->second;
      if (added) {
        child.directory = directory;
        if (directory) {
          // The size before the new folder is appended is the index it will get: the first
          // subfolder has id 1.
          child.id = static_cast<pc::DirectoryId>(folders.size());
          folders.emplace_back().parent = at;
        }
      } else if (child.directory != directory) {
        *error = "the folder lists " + listed.path + " as a file and as a folder";
        return nullptr;
      }
      if (last) {
        // A folder known only from longer paths keeps time 0; one listed itself, before or after
        // its contents, takes the listed time.
        child.modified = listed.modified;
        child.size = listed.directory ? 0 : listed.size;
        // Rounds up to whole blocks: 1 byte takes one, 4097 bytes take two, an empty file none.
        if (!listed.directory) blocks += (listed.size + kBlockSize - 1) / kBlockSize;
      }
      if (directory) at = child.id;
    }
  }
  pc::DosTimePacker packer;
  pc::DosNamer namer;
  std::vector<pc::HostListing> listings;
  listings.reserve(folders.size());
  for (size_t id = 0; id < folders.size(); ++id) {
    listings.push_back(ListingOf(folders[id], static_cast<pc::DirectoryId>(id), packer, namer));
  }
  // One block at least, so that the volume is never of no size.
  return std::make_unique<ListedFolderDrive>(std::move(listings), std::max<uint64_t>(blocks, 1),
                                             options.remote);
}

}  // namespace web

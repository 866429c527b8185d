// The in-memory drive of the unit tests.
#include "support/memory_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

// Keeps a directory tree as a flat vector of nodes in which a directory's id is its index and node
// 0, made here, is the root. Tests build the tree by path through Add, while the drive interface
// works by id and lists children in the order they were added. Nodes are never erased, so ids stay
// valid after a removal. Separate read and write statuses let a test make those operations fail
// before they touch the tree.
MemoryDrive::MemoryDrive() {
  Node root;
  root.entry.attributes = pc::attr::kDirectory;
  root.entry.enterable = true;
  nodes_.push_back(root);
}

int MemoryDrive::Find(const std::string& path) const {
  int at = 0;
  size_t start = 0;
  // For "UTIL\BIN" the passes look up "UTIL", then "BIN" from offset 5. An empty path skips the
  // loop and gives the root, and a trailing separator changes nothing.
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    int next = -1;
    for (pc::DirectoryId child : nodes_[at].children) {
      // Names must match exactly, case included; among equal names the last one added wins.
      if (nodes_[child].entry.name == name) next = static_cast<int>(child);
    }
    if (next < 0) return -1;
    at = next;
    start = end + 1;
  }
  return at;
}

void MemoryDrive::Add(const std::string& path, pc::DirEntry entry) {
  size_t cut = path.rfind('\\');
  int parent = cut == std::string::npos ? 0 : Find(path.substr(0, cut));
  // An unknown parent drops the entry silently; it shows up later when Exists gives false or
  // Existing aborts.
  if (parent < 0) return;
  entry.name = cut == std::string::npos ? path : path.substr(cut + 1);
  // The index the node will get, taken before the push so that a directory's entry can carry its
  // own id.
  auto id = static_cast<pc::DirectoryId>(nodes_.size());
  if (entry.enterable) entry.child = id;
  Node node;
  node.entry = entry;
  node.parent = static_cast<pc::DirectoryId>(parent);
  nodes_.push_back(node);
  // Indexed afresh after the push, which may have moved the nodes in memory.
  nodes_[parent].children.push_back(id);
}

void MemoryDrive::AddDirectory(const std::string& path, uint8_t attributes) {
  pc::DirEntry entry;
  entry.attributes = attributes | pc::attr::kDirectory;
  entry.enterable = true;
  Add(path, entry);
}

void MemoryDrive::AddForeignDirectory(const std::string& path) {
  pc::DirEntry entry;
  entry.attributes = pc::attr::kDirectory | pc::attr::kSystem;
  Add(path, entry);
}

void MemoryDrive::AddFile(const std::string& path, uint32_t size, uint8_t attributes, uint16_t time,
                          uint16_t date) {
  pc::DirEntry entry;
  entry.attributes = attributes;
  entry.size = size;
  entry.time = time;
  entry.date = date;
  Add(path, entry);
}

void MemoryDrive::AddLabel(const std::string& label) {
  pc::DirEntry entry;
  entry.attributes = pc::attr::kVolumeLabel;
  Add(label, entry);
}

bool MemoryDrive::Exists(const std::string& path) const {
  return Find(path) >= 0;
}

// The node at `path`, which a test names and must exist: a test without it is wrong.
int MemoryDrive::Existing(const std::string& path) const {
  const int at = Find(path);
  if (at < 0) {
    std::fprintf(stderr, "memory drive: no node %s\n", path.c_str());
    std::abort();
  }
  return at;
}

void MemoryDrive::FailDirectory(const std::string& path, pc::DriveStatus status) {
  // Affects only listing this directory: its parent still shows it, and its subdirectories can
  // still be read by id.
  nodes_[Existing(path)].read_status = status;
}

pc::DirectoryId MemoryDrive::IdOf(const std::string& path) const {
  return static_cast<pc::DirectoryId>(Existing(path));
}

pc::DriveStatus MemoryDrive::ReadEntry(pc::DirectoryId dir, uint32_t& position,
                                       pc::DirEntry& entry) {
  // The drive-wide failure comes first and is not counted in reads_; a directory's own failure, or
  // reaching the end of a listing, is counted.
  if (!read_status_.ok()) return read_status_;
  if (dir >= nodes_.size() || !nodes_[dir].entry.enterable) {
    return pc::DriveStatus::Error(pc::dos_error::kPathNotFound);
  }
  ++reads_;
  const Node& node = nodes_[dir];
  if (!node.read_status.ok()) return node.read_status;
  // A subdirectory lists "." and ".." at positions 0 and 1, so its first child is at position 2;
  // in the root the first child is at 0.
  uint32_t dots = dir == Root() ? 0 : 2;
  if (position < dots) {
    entry = pc::DirEntry{};
    entry.name = position == 0 ? "." : "..";
    entry.attributes = pc::attr::kDirectory;
    entry.child = position == 0 ? dir : node.parent;
    entry.enterable = true;
    ++position;
    return pc::DriveStatus::Ok();
  }
  // The position stays put at the end, so asking again gives the same answer.
  if (position - dots >= node.children.size()) {
    return pc::DriveStatus::Error(pc::dos_error::kNoMoreFiles);
  }
  entry = nodes_[node.children[position - dots]].entry;
  ++position;
  return pc::DriveStatus::Ok();
}

pc::DriveStatus MemoryDrive::MakeDirectory(pc::DirectoryId parent, const std::string& name) {
  // Checked before anything changes, so a refused write leaves the tree as it was.
  if (!write_status_.ok()) return write_status_;
  if (parent >= nodes_.size()) return pc::DriveStatus::Error(pc::dos_error::kPathNotFound);
  pc::DirEntry entry;
  entry.name = name;
  entry.attributes = pc::attr::kDirectory;
  entry.enterable = true;
  auto id = static_cast<pc::DirectoryId>(nodes_.size());
  entry.child = id;
  Node node;
  node.entry = entry;
  node.parent = parent;
  nodes_.push_back(node);
  nodes_[parent].children.push_back(id);
  return pc::DriveStatus::Ok();
}

pc::DriveStatus MemoryDrive::RemoveDirectory(pc::DirectoryId parent, const std::string& name) {
  if (!write_status_.ok()) return write_status_;
  if (parent >= nodes_.size()) return pc::DriveStatus::Error(pc::dos_error::kPathNotFound);
  auto& children = nodes_[parent].children;
  auto it = std::find_if(children.begin(), children.end(),
                         [&](pc::DirectoryId id) { return nodes_[id].entry.name == name; });
  if (it == children.end()) return pc::DriveStatus::Error(pc::dos_error::kPathNotFound);
  // Only the children count here, since "." and ".." are made up in ReadEntry and never stored.
  if (!nodes_[*it].children.empty()) return pc::DriveStatus::Error(pc::dos_error::kAccessDenied);
  // Only the link from the parent goes. Erasing the node itself would shift the index, and so the
  // id, of every later one.
  children.erase(it);
  return pc::DriveStatus::Ok();
}

pc::DriveStatus MemoryDrive::FreeSpace(pc::DiskSpace& space) {
  if (!read_status_.ok()) return read_status_;
  space = space_;
  return pc::DriveStatus::Ok();
}

}  // namespace testing_support

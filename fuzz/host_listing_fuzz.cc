// libFuzzer target: a host directory of arbitrary names and kinds read by the host folder drive,
// its records, stats and failures served by fake host calls. Every listing holds at most the
// entries asked for, the first in byte order, each under a DOS name of its own that finds it
// again; a failed stat is a critical error of that entry alone, recorded once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/drive.h"
#include "pc/host/host_folder_drive.h"

namespace {

// One entry of the fake directory.
struct FakeEntry {
  char kind = 'f';  // 'd' directory, 'f' regular file, 'l' link, 'x' a stat that fails
  uint64_t size = 0;
};

// Host calls over one fake directory, served as the root of the folder and as every
// subdirectory alike.
class FakeCalls : public pc::HostCalls {
 public:
  explicit FakeCalls(std::map<std::string, FakeEntry> entries) : entries_(std::move(entries)) {}

  int OpenAt(int, const char*, int) override { return Open(); }
  int OpenBeneath(int, const char*, int) override { return Open(); }
  int StatAt(int, const char* name, int flags, unsigned, struct statx* out) override {
    *out = {};
    out->stx_mask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE | STATX_MNT_ID;
    out->stx_mnt_id = 1;
    if ((flags & AT_EMPTY_PATH) != 0) {
      out->stx_mode = S_IFDIR | 0755;
      return 0;
    }
    auto found = entries_.find(name);
    if (found == entries_.end()) {
      errno = ENOENT;
      return -1;
    }
    switch (found->second.kind) {
      case 'd': out->stx_mode = S_IFDIR | 0755; break;
      case 'l': out->stx_mode = S_IFLNK | 0777; break;
      case 'x': errno = EIO; return -1;
      default: out->stx_mode = S_IFREG | 0644; break;
    }
    out->stx_size = found->second.size;
    out->stx_mtime.tv_sec = static_cast<int64_t>(found->second.size * 7919);
    return 0;
  }
  // The names as records, a few at a time, then the end; again for each descriptor.
  ssize_t ReadEntries(int fd, void* buffer, size_t size) override {
    auto& next = served_[fd];
    size_t used = 0;
    auto it = entries_.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(std::min(next, entries_.size())));
    for (; it != entries_.end() && next < entries_.size(); ++it) {
      const std::string& name = it->first;
      size_t length = (offsetof(struct dirent64, d_name) + name.size() + 1 + 7) & ~size_t{7};
      if (used + length > size || used > 4096) break;
      auto* record = reinterpret_cast<struct dirent64*>(static_cast<char*>(buffer) + used);
      std::memset(record, 0, length);
      record->d_reclen = static_cast<unsigned short>(length);
      std::memcpy(record->d_name, name.c_str(), name.size() + 1);
      used += length;
      ++next;
    }
    return static_cast<ssize_t>(used);
  }

 private:
  int Open() {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    served_[fd] = 0;
    return fd;
  }

  std::map<std::string, FakeEntry> entries_;
  std::map<int, size_t> served_;  // records served so far, by descriptor
};

}  // namespace

// Input: a first byte that sets how many entries a listing holds (1 to 64), then lines of a
// kind character and a name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t most = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::map<std::string, FakeEntry> entries;
  while (!input.empty()) {
    size_t end = std::min(input.find('\n'), input.size());
    std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (line.size() < 2) continue;
    std::string name(line.substr(1));
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() > 255) {
      continue;
    }
    entries[name] = {line[0], line.size() * 1000};
  }
  auto calls = std::make_shared<FakeCalls>(entries);
  std::string error;
  std::unique_ptr<pc::Drive> drive =
      pc::OpenHostFolder(".", {.read_ahead = false, .most_entries = most, .calls = calls}, &error);
  if (drive == nullptr) return 0;

  // The listing: at most `most` entries, unique DOS names, ending at a failed stat.
  std::vector<pc::DirEntry> listed;
  std::set<std::string> names;
  uint32_t position = 0;
  pc::DirEntry entry;
  pc::DriveStatus status;
  while ((status = drive->ReadEntry(0, position, entry)).ok()) {
    if (!names.insert(entry.name).second) __builtin_trap();
    listed.push_back(entry);
  }
  // The entries listed are the first in byte order, up to the first whose stat failed.
  std::vector<std::string> in_order;
  for (const auto& [name, fake] : entries) in_order.push_back(name);
  size_t kept = std::min(entries.size(), most);
  size_t first_failed = kept;
  for (size_t i = 0; i < kept; ++i) {
    if (entries[in_order[i]].kind == 'x') {
      first_failed = i;
      break;
    }
  }
  if (listed.size() != first_failed) __builtin_trap();
  if ((first_failed < kept) != (status.critical == pc::critical_error::kDataError)) {
    __builtin_trap();
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    pc::DirEntry found;
    if (!drive->FindEntry(0, listed[i].name_template, found).ok() || found.name != listed[i].name) {
      __builtin_trap();
    }
    if (drive->RealName(0, listed[i].name) != in_order[i]) __builtin_trap();
  }
  // Each failure once, for a kept entry that fails.
  std::set<std::string> failed;
  for (const pc::ReadFailure& failure : drive->ReadFailures()) {
    if (!failed.insert(failure.path).second || failure.call != "statx") __builtin_trap();
    auto fake = entries.find(failure.path);
    if (fake == entries.end() || fake->second.kind != 'x') __builtin_trap();
  }
  size_t failing = 0;
  for (size_t i = 0; i < kept; ++i) failing += entries[in_order[i]].kind == 'x' ? 1 : 0;
  if (failed.size() != failing) __builtin_trap();
  return 0;
}

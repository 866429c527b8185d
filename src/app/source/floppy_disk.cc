// Reading a floppy archive with libdsk in a child process.
#include "app/source/floppy_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/source/format_libraries.h"
#include "app/write_all.h"
#include "pc/host/unique_fd.h"

namespace app {
namespace {

// A floppy archive holds a floppy: a few MiB at most.
constexpr uint64_t kLargestArchive = uint64_t{16} << 20;
// Compared in ReadInChild with the sector count times the sector size, so it bounds the data the
// parent later reads into memory.
constexpr uint64_t kLargestFloppy = uint64_t{64} << 20;
// A reader that takes longer than this is taken to hang.
constexpr unsigned kReaderSeconds = 20;

// One byte each, because the child writes one state per sector and FloppyDisk looks them up by
// sector number.
enum SectorState : uint8_t { kSectorRead = 0, kSectorMissing = 1, kSectorDataError = 2 };

/// What the child process hands back, at the start of the output file.
struct ReaderReport {
  // Becomes 1 only once every sector has been written; a child that stops earlier leaves 0 or no
  // report at all.
  uint32_t ok = 0;
  uint32_t sector_size = 0;
  uint64_t sectors = 0;
  char reason[240] = {};
};
// The output file holds the report, then one state byte per sector from 4096, then the sector data
// from the next multiple of 4096. With 2880 sectors of 512 bytes the states end at 6976 and the
// data starts at 8192.
constexpr size_t kStatesAt = 4096;

// Gives libdsk's driver name, so that dsk_open uses the driver for the format already detected; a
// format outside the floppy family gives nullptr.
const char* DriverOf(DiskFormat format) {
  switch (format) {
    case DiskFormat::kImageDisk: return "imd";
    case DiskFormat::kTeleDisk: return "tele";
    case DiskFormat::kCopyQm: return "copyqm";
    case DiskFormat::kApriDisk: return "apridisk";
    case DiskFormat::kCpcDsk: return "dsk";
    case DiskFormat::kCpcEdsk: return "edsk";
    default: return nullptr;
  }
}

void Quiet(const char*) {}
void QuietEnd() {}

// In the child: hands `report` over with `reason`, and ends.
[[noreturn]] void Hand(int output, ReaderReport& report, const char* reason) {
  // The report starts zeroed and strncpy stops one byte short, so a longer reason is cut and still
  // ends in NUL.
  std::strncpy(report.reason, reason, sizeof report.reason - 1);
  WriteAllAt(output, &report, sizeof report, 0);
  _exit(0);
}

// In the child: reads every logical sector of `input` into `output`, then the report.
[[noreturn]] void ReadInChild(const char* driver, int input, int output) {
  // The default action of SIGALRM kills a child that hangs, and the parent's waitpid then returns
  // with the signal's number for the message.
  alarm(kReaderSeconds);
  Dsk().dsk_reportfunc_set(Quiet, QuietEnd);
  ReaderReport report;
  auto finish = [&](const char* reason) { Hand(output, report, reason); };
  // dsk_open takes a path, not a descriptor; this one names the in-memory copy through the child's
  // own descriptor table.
  const std::string path = "/proc/self/fd/" + std::to_string(input);
  DSK_PDRIVER drive = nullptr;
  dsk_err_t status = Dsk().dsk_open(&drive, path.c_str(), driver, nullptr);
  // A system error is how the drivers meet a damaged or cut-off image.
  if (status == DSK_ERR_SYSERR) finish("it is damaged or truncated");
  if (status != DSK_ERR_OK) finish(Dsk().dsk_strerror(status));
  DSK_GEOMETRY geometry;
  status = Dsk().dsk_getgeom(drive, &geometry);
  if (status != DSK_ERR_OK) finish("no PC disk geometry found in it");
  // Widening the first factor makes the product 64 bits wide: 80 cylinders, 2 heads and 18 sectors
  // give 2880.
  uint64_t sectors = uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors;
  if (geometry.dg_secsize < 128 || geometry.dg_secsize > 8192 || sectors == 0 ||
      sectors * geometry.dg_secsize > kLargestFloppy) {
    finish("its geometry is not that of a floppy disk");
  }
  std::vector<uint8_t> sector(geometry.dg_secsize);
  // Rounds the state bytes up to whole blocks of 4096. ReadFloppyImage repeats this formula, and
  // the two must stay equal.
  const uint64_t data_at = kStatesAt + (sectors + 4095) / 4096 * 4096;
  for (uint64_t n = 0; n < sectors; ++n) {
    // Clears the previous sector's bytes, so that a failed read does not store them under this
    // sector's number.
    std::fill(sector.begin(), sector.end(), 0);
    status = Dsk().dsk_lread(drive, &geometry, sector.data(), static_cast<dsk_lsect_t>(n));
    uint8_t state = status == DSK_ERR_OK        ? kSectorRead
                    : status == DSK_ERR_DATAERR ? kSectorDataError
                                                : kSectorMissing;
    // A sector that could not be read is written too, so sector n stays at n times the sector
    // size.
    if (!WriteAllAt(output, &state, 1, kStatesAt + n) ||
        !WriteAllAt(output, sector.data(), sector.size(), data_at + n * sector.size())) {
      finish("cannot hand its sectors over");
    }
  }
  report.ok = 1;
  report.sector_size = static_cast<uint32_t>(geometry.dg_secsize);
  report.sectors = sectors;
  Hand(output, report, "");
}

/// The sectors of a floppy, as read, with those that could not be.
class FloppyDisk : public pc::Disk {
 public:
  FloppyDisk(std::vector<uint8_t> bytes, std::vector<uint8_t> states, size_t sector_size)
      : bytes_(std::move(bytes)), states_(std::move(states)), sector_size_(sector_size) {}

  uint64_t size() const override { return bytes_.size(); }

  bool Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) override {
    // Compared by subtraction, since offset plus size could wrap around. A range past the end
    // counts as missing.
    if (offset > bytes_.size() || size > bytes_.size() - offset) {
      *error = {.missing = true, .error_number = 0, .call = "libdsk read"};
      return false;
    }
    // Visits each sector the range touches: 500 bytes at offset 700 with 512-byte sectors check
    // sectors 1 and 2, while sector 3, at 1536, lies past the end at 1200. One bad sector refuses
    // the whole read before a byte is copied.
    for (uint64_t sector = offset / sector_size_; size > 0 && sector * sector_size_ < offset + size;
         ++sector) {
      if (states_[sector] != kSectorRead) {
        bool missing = states_[sector] == kSectorMissing;
        *error = {.missing = missing, .error_number = missing ? 0 : EIO, .call = "libdsk read"};
        return false;
      }
    }
    std::memcpy(out, bytes_.data() + offset, size);
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> states_;
  size_t sector_size_;
};

// A sealed in-memory copy of `image`, which no library can write to.
pc::UniqueFd SealedCopy(pc::Disk& image, std::string* error) {
  pc::UniqueFd fd(memfd_create("dirsurvey-floppy", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  std::vector<uint8_t> bytes(static_cast<size_t>(image.size()));
  pc::DiskError failure;
  if (!fd.ok() || !image.Read(0, bytes.size(), bytes.data(), &failure) ||
      !WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0)) {
    *error =
        std::string("cannot be read: ") +
        std::strerror(fd.ok() ? (failure.error_number != 0 ? failure.error_number : EIO) : errno);
    return {};
  }
  // Set after the copy is written, because F_SEAL_WRITE refuses later writes; F_SEAL_SEAL then
  // fixes the set of seals.
  fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
  return fd;
}

}  // namespace

std::unique_ptr<pc::Disk> ReadFloppyImage(DiskFormat format, pc::Disk& image, std::string* error) {
  const std::string what = std::string(FormatName(format)) + " floppy image ";
  const char* driver = DriverOf(format);
  if (driver == nullptr || image.size() > kLargestArchive) {
    *error = what + "is too large for a floppy disk";
    return nullptr;
  }
  // Loaded here, not in the child: the child of a process with threads may only call what is
  // safe after fork.
  if (!LoadLibraryTable<DskLibrary>(error)) return nullptr;
  std::string reason;
  pc::UniqueFd input = SealedCopy(image, &reason);
  pc::UniqueFd output(memfd_create("dirsurvey-sectors", MFD_CLOEXEC));
  if (!input.ok() || !output.ok()) {
    *error =
        what + (reason.empty() ? std::string("cannot be read: ") + std::strerror(errno) : reason);
    return nullptr;
  }
  // Both processes share the two memory files, so what the child writes to the output is there for
  // the parent after the child ends.
  pid_t child = fork();
  if (child < 0) {
    *error = what + "cannot be read: " + std::strerror(errno);
    return nullptr;
  }
  if (child == 0) {
    // The descriptors are close-on-exec only; the child keeps them.
    ReadInChild(driver, input.get(), output.get());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A report the child never wrote comes back short when the file is still empty, and as zeros,
  // with ok at 0, when sectors were already written behind it.
  ReaderReport report;
  if (!WIFEXITED(status) || pread(output.get(), &report, sizeof report, 0) != sizeof report) {
    *error = what + "is damaged: its reader failed" +
             (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : "");
    return nullptr;
  }
  report.reason[sizeof report.reason - 1] = '\0';
  if (report.ok != 1) {
    std::string said = report.reason;
    while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
    *error = what + "cannot be used: " + said;
    return nullptr;
  }
  const uint64_t data_at = kStatesAt + (report.sectors + 4095) / 4096 * 4096;
  std::vector<uint8_t> states(report.sectors);
  std::vector<uint8_t> bytes(report.sectors * report.sector_size);
  if (pread(output.get(), states.data(), states.size(), kStatesAt) !=
          static_cast<ssize_t>(states.size()) ||
      pread(output.get(), bytes.data(), bytes.size(), static_cast<off_t>(data_at)) !=
          static_cast<ssize_t>(bytes.size())) {
    *error = what + "is damaged: its sectors were not handed over";
    return nullptr;
  }
  return std::make_unique<FloppyDisk>(std::move(bytes), std::move(states), report.sector_size);
}

}  // namespace app

// Reading VHD, VHDX, VMDK and qcow images through their libraries. The three libraries share
// one shape (initialize, open, read at an offset, media size, close, free, an error object),
// so one template over a table of each library's calls serves them all.
#include "app/source/virtual_disk.h"

#include <unistd.h>

#include <cerrno>

#include <memory>
#include <vector>

#include "app/source/format_libraries.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// Parents of parents: more than this many is taken for a loop.
constexpr int kDeepestChain = 16;

// The set of static calls that LibraryDisk needs from a library; the qcow and VMDK structs below
// offer the same names and signatures. The int calls return 1 on success, and on failure may leave
// an error object that the caller has to free. Where a library has nothing to do for a step, its
// function simply reports success, so the template needs no special cases.
struct VhdiCalls {
  using Library = VhdiLibrary;
  using File = libvhdi_file_t;
  using Error = libvhdi_error_t;
  // Begins the reasons shown to the user. VHDX images are opened through this struct too and carry
  // the same name.
  static constexpr const char* kName = "VHD";
  // Goes into pc::DiskError as the name of the call that failed.
  static constexpr const char* kRead = "libvhdi read";
  static int Initialize(File** f, Error** e) { return Vhdi().libvhdi_file_initialize(f, e); }
  static int Open(File* f, const char* path, Error** e) {
    return Vhdi().libvhdi_file_open(f, path, LIBVHDI_OPEN_READ, e);
  }
  static int Close(File* f, Error** e) { return Vhdi().libvhdi_file_close(f, e); }
  static int Free(File** f, Error** e) { return Vhdi().libvhdi_file_free(f, e); }
  static ssize_t Read(File* f, void* buffer, size_t size, off64_t offset, Error** e) {
    return Vhdi().libvhdi_file_read_buffer_at_offset(f, buffer, size, offset, e);
  }
  static int MediaSize(File* f, size64_t* size, Error** e) {
    return Vhdi().libvhdi_file_get_media_size(f, size, e);
  }
  static int SetParent(File* f, File* parent, Error** e) {
    return Vhdi().libvhdi_file_set_parent_file(f, parent, e);
  }
  // The parent's stored path, when the image is a differencing one.
  static bool ParentName(File* f, std::string* name, Error** e) {
    uint32_t type = 0;
    if (Vhdi().libvhdi_file_get_disk_type(f, &type, e) != 1) return false;
    // No parent is a success with `name` left empty, which ends the chain in LibraryDisk::Open.
    if (type != LIBVHDI_DISK_TYPE_DIFFERENTIAL) return true;
    size_t size = 0;
    // A differencing image cannot be read alone, so a missing parent name is a failure here and
    // not the end of the chain.
    if (Vhdi().libvhdi_file_get_utf8_parent_filename_size(f, &size, e) != 1 || size == 0)
      return false;
    std::vector<uint8_t> text(size);
    if (Vhdi().libvhdi_file_get_utf8_parent_filename(f, text.data(), size, e) != 1) return false;
    // Copies up to the terminating NUL, so that the terminator does not become part of the name.
    name->assign(reinterpret_cast<const char*>(text.data()));
    return true;
  }
  static bool Encrypted(File*, Error**) { return false; }
  // The image file holds its own data, so there is nothing more to open and `keep` stays empty.
  static bool OpenExtents(File*, const std::string&, const std::string&, std::string*,
                          std::shared_ptr<void>*, Error**) {
    return true;
  }
  static void Message(Error* e, char* text, size_t size) {
    Vhdi().libvhdi_error_backtrace_sprint(e, text, size);
  }
  static void FreeError(Error** e) { Vhdi().libvhdi_error_free(e); }
};

struct QcowCalls {
  using Library = QcowLibrary;
  using File = libqcow_file_t;
  using Error = libqcow_error_t;
  static constexpr const char* kName = "qcow2";
  static constexpr const char* kRead = "libqcow read";
  static int Initialize(File** f, Error** e) { return Qcow().libqcow_file_initialize(f, e); }
  static int Open(File* f, const char* path, Error** e) {
    return Qcow().libqcow_file_open(f, path, LIBQCOW_OPEN_READ, e);
  }
  static int Close(File* f, Error** e) { return Qcow().libqcow_file_close(f, e); }
  static int Free(File** f, Error** e) { return Qcow().libqcow_file_free(f, e); }
  static ssize_t Read(File* f, void* buffer, size_t size, off64_t offset, Error** e) {
    return Qcow().libqcow_file_read_buffer_at_offset(f, buffer, size, offset, e);
  }
  static int MediaSize(File* f, size64_t* size, Error** e) {
    return Qcow().libqcow_file_get_media_size(f, size, e);
  }
  static int SetParent(File* f, File* parent, Error** e) {
    return Qcow().libqcow_file_set_parent_file(f, parent, e);
  }
  static bool ParentName(File* f, std::string* name, Error** e) {
    size_t size = 0;
    // The answer has three cases: -1 is an error, 0 means that no backing file is named, and 1
    // gives the size of its name.
    int found = Qcow().libqcow_file_get_utf8_backing_filename_size(f, &size, e);
    if (found == -1) return false;
    if (found == 0 || size == 0) return true;
    std::vector<uint8_t> text(size);
    if (Qcow().libqcow_file_get_utf8_backing_filename(f, text.data(), size, e) != 1) return false;
    name->assign(reinterpret_cast<const char*>(text.data()));
    return true;
  }
  // True makes LibraryDisk::Open refuse the image with a message of its own, before its backing
  // file is looked for.
  static bool Encrypted(File* f, Error** e) {
    uint32_t method = LIBQCOW_ENCRYPTION_METHOD_NONE;
    return Qcow().libqcow_file_get_encryption_method(f, &method, e) == 1 &&
           method != LIBQCOW_ENCRYPTION_METHOD_NONE;
  }
  static bool OpenExtents(File*, const std::string&, const std::string&, std::string*,
                          std::shared_ptr<void>*, Error**) {
    return true;
  }
  static void Message(Error* e, char* text, size_t size) {
    Qcow().libqcow_error_backtrace_sprint(e, text, size);
  }
  static void FreeError(Error** e) { Qcow().libqcow_error_free(e); }
};

// Opening a VMDK handle reads the description of the disk; the data lies in extents, which are
// opened in a second step. That step is OpenExtents, and without it the handle has nothing to read
// sectors from.
struct VmdkCalls {
  using Library = VmdkLibrary;
  using File = libvmdk_handle_t;
  using Error = libvmdk_error_t;
  static constexpr const char* kName = "VMDK";
  static constexpr const char* kRead = "libvmdk read";
  static int Initialize(File** f, Error** e) { return Vmdk().libvmdk_handle_initialize(f, e); }
  static int Open(File* f, const char* path, Error** e) {
    return Vmdk().libvmdk_handle_open(f, path, LIBVMDK_OPEN_READ, e);
  }
  static int Close(File* f, Error** e) { return Vmdk().libvmdk_handle_close(f, e); }
  static int Free(File** f, Error** e) { return Vmdk().libvmdk_handle_free(f, e); }
  static ssize_t Read(File* f, void* buffer, size_t size, off64_t offset, Error** e) {
    return Vmdk().libvmdk_handle_read_buffer_at_offset(f, buffer, size, offset, e);
  }
  static int MediaSize(File* f, size64_t* size, Error** e) {
    return Vmdk().libvmdk_handle_get_media_size(f, size, e);
  }
  static int SetParent(File* f, File* parent, Error** e) {
    return Vmdk().libvmdk_handle_set_parent_handle(f, parent, e);
  }
  static bool ParentName(File* f, std::string* name, Error** e) {
    size_t size = 0;
    // As with qcow, -1 is an error and 0 means that the image has no parent.
    int found = Vmdk().libvmdk_handle_get_utf8_parent_filename_size(f, &size, e);
    if (found == -1) return false;
    if (found == 0 || size == 0) return true;
    std::vector<uint8_t> text(size);
    if (Vmdk().libvmdk_handle_get_utf8_parent_filename(f, text.data(), size, e) != 1) return false;
    name->assign(reinterpret_cast<const char*>(text.data()));
    return true;
  }
  static bool Encrypted(File*, Error**) { return false; }
  // A monolithic sparse or stream-optimized image is its own one extent, whatever name its
  // embedded descriptor gives (the name it was made under): the file itself is read, renamed or
  // in an archive as it may be. The extent files a descriptor file names lie in `folder` and
  // are named without a path.
  static bool OpenExtents(File* f, const std::string& path, const std::string& folder,
                          std::string* refusal, std::shared_ptr<void>* keep, Error** e) {
    int type = 0, extents = 0;
    if (Vmdk().libvmdk_handle_get_disk_type(f, &type, e) != 1 ||
        Vmdk().libvmdk_handle_get_number_of_extents(f, &extents, e) != 1) {
      return false;
    }
    // The number of extents is tested along with the type: only with a single extent can the file
    // at `path` stand for all the data.
    if (extents == 1 && (type == LIBVMDK_DISK_TYPE_MONOLITHIC_SPARSE ||
                         type == LIBVMDK_DISK_TYPE_STREAM_OPTIMIZED)) {
      return OpenItself(f, path, refusal, keep, e);
    }
    // All names are checked before the library opens any extent, so one bad name refuses the image
    // with no data file opened.
    for (int i = 0; i < extents; ++i) {
      libvmdk_extent_descriptor_t* extent = nullptr;
      if (Vmdk().libvmdk_handle_get_extent_descriptor(f, i, &extent, e) != 1) return false;
      size_t size = 0;
      std::vector<uint8_t> text;
      // Each step runs only if the one before it succeeded: ask for the size, make room, fetch the
      // name. The comma expression lets resize, which returns nothing, stand in the condition.
      bool named =
          Vmdk().libvmdk_extent_descriptor_get_utf8_filename_size(extent, &size, e) == 1 &&
          size > 0 && (text.resize(size), true) &&
          Vmdk().libvmdk_extent_descriptor_get_utf8_filename(extent, text.data(), size, e) == 1;
      // Freed before the result is looked at, so that both outcomes release it. The null error
      // argument leaves the reason in `e` as it was.
      Vmdk().libvmdk_extent_descriptor_free(&extent, nullptr);
      if (!named) return false;
      std::string name(reinterpret_cast<const char*>(text.data()));
      // LastName returns a plain name unchanged, so any difference means a path: "disk-s001.vmdk"
      // passes, while "sub/disk-s001.vmdk" and ".." are refused.
      if (name != LastName(name)) {
        *refusal = "its extent " + pc::PrintableText(name) + " lies outside its folder";
        return false;
      }
    }
    // The folder has to be set first, as the library looks for the extent files there when it
    // opens them.
    return Vmdk().libvmdk_handle_set_extent_data_files_path(f, folder.c_str(), folder.size(), e) ==
               1 &&
           Vmdk().libvmdk_handle_open_extent_data_files(f, e) == 1;
  }
  // The image's one extent read from `path`, through a pool of one file that `keep` holds.
  static bool OpenItself(File* f, const std::string& path, std::string* refusal,
                         std::shared_ptr<void>* keep, Error** e) {
    // Loaded here and not in OpenWith, because only an image that is its own extent needs this
    // library.
    if (!LoadLibraryTable<BfioLibrary>(refusal)) return false;
    libbfio_error_t* failure = nullptr;
    libbfio_pool_t* pool = nullptr;
    if (Bfio().libbfio_pool_initialize(&pool, 0, LIBBFIO_POOL_UNLIMITED_NUMBER_OF_OPEN_HANDLES,
                                       &failure) != 1) {
      Bfio().libbfio_error_free(&failure);
      *refusal = "its data cannot be opened";
      return false;
    }
    // From here on `keep` owns the pool, so the later returns need not free it. The deleter copies
    // the pointer to a local because the library's free call takes the address of one.
    keep->reset(pool, [](void* p) {
      auto* owned = static_cast<libbfio_pool_t*>(p);
      Bfio().libbfio_pool_free(&owned, nullptr);
    });
    libbfio_handle_t* file = nullptr;
    int entry = 0;
    // The handle is made, given the real path of the image and then handed to the pool, which owns
    // it once the last call succeeds.
    if (Bfio().libbfio_file_initialize(&file, &failure) != 1 ||
        Bfio().libbfio_file_set_name(file, path.c_str(), path.size(), &failure) != 1 ||
        Bfio().libbfio_pool_append_handle(pool, &entry, file, LIBBFIO_OPEN_READ, &failure) != 1) {
      // A failure in any of the three calls leaves the handle with this function; the pool itself
      // is freed through `keep`.
      if (file != nullptr) Bfio().libbfio_handle_free(&file, nullptr);  // not the pool's yet
      Bfio().libbfio_error_free(&failure);
      *refusal = "its data cannot be opened";
      return false;
    }
    // The library reads through the pool but does not own it, so `keep` must live until the handle
    // is freed. LibraryDisk holds it in kept_ for that reason.
    return Vmdk().libvmdk_handle_open_extent_data_files_file_io_pool(f, pool, e) == 1;
  }
  static void Message(Error* e, char* text, size_t size) {
    Vmdk().libvmdk_error_backtrace_sprint(e, text, size);
  }
  static void FreeError(Error** e) { Vmdk().libvmdk_error_free(e); }
};

/// One library's image, open, and the chain of parents it reads through.
template <typename Calls>
class LibraryDisk : public pc::Disk {
 public:
  using File = typename Calls::File;
  using Error = typename Calls::Error;

  ~LibraryDisk() override {
    // The child first: it reads through its parents.
    for (File*& file : files_) {
      // Also reached after a failed Open, since files_ takes each handle as soon as it is made.
      // Errors are dropped, as a destructor has nobody to report them to. kept_ is destroyed after
      // this body, so the pools outlast the handles that read through them.
      Calls::Close(file, nullptr);
      Calls::Free(&file, nullptr);
    }
  }

  /// Opens `path` and its parents; false with a one-line reason.
  bool Open(std::string path, const std::string& folder, std::string* error) {
    std::string shown = pc::PrintableText(path);
    // Each round opens one file, links it to its child and looks up its parent. For a child over a
    // base, round 0 opens the child and finds the base's name; round 1 opens the base, links it
    // and stops, as it names no parent.
    for (int depth = 0;; ++depth) {
      File* file = nullptr;
      Error* failure = nullptr;
      if (Calls::Initialize(&file, &failure) != 1) return Fail(failure, "", error);
      // Stored before it is opened, so that the destructor frees it whichever return is taken
      // below.
      files_.push_back(file);
      if (Calls::Open(file, path.c_str(), &failure) != 1) {
        // For the image itself the text is empty and Fail uses the library's reason; for a parent
        // the message has to say which file is at fault.
        return Fail(failure, depth == 0 ? "" : "its parent " + shown + " cannot be read", error);
      }
      if (Calls::Encrypted(file, &failure)) {
        *error =
            std::string(Calls::kName) + " image is encrypted: it cannot be read without its key";
        return false;
      }
      std::string refusal;
      // One slot for each file, filled or not; it has to exist before the call, which writes into
      // it.
      kept_.emplace_back();
      if (!Calls::OpenExtents(file, path, folder, &refusal, &kept_.back(), &failure)) {
        // A refusal is a reason in our own words and is shown as it is; without one the library's
        // error is turned into the message.
        if (!refusal.empty()) {
          *error = std::string(Calls::kName) + " image: " + refusal;
          return false;
        }
        return Fail(failure, "", error);
      }
      // The library checks that a parent is the child's own (VHD's identifiers).
      if (depth > 0 && Calls::SetParent(files_[files_.size() - 2], file, &failure) != 1) {
        if (failure != nullptr) Calls::FreeError(&failure);
        *error = std::string(Calls::kName) + " image's parent " + shown +
                 " is another disk than the one it was made over";
        return false;
      }
      std::string parent;
      if (!Calls::ParentName(file, &parent, &failure)) return Fail(failure, "", error);
      if (parent.empty()) break;
      // The stored path belongs to the machine that made the image, so only its last part is used:
      // "C:\VMs\base.vhd" is looked for as "base.vhd" in `folder`.
      const std::string name = LastName(parent);
      // At depth 15 sixteen files are open and a further parent is refused, which also stops an
      // image that names itself. The name is empty where the path ends in a slash or in "..".
      if (depth + 1 >= kDeepestChain || name.empty()) {
        *error = std::string(Calls::kName) +
                 " image names a parent that cannot be used: " + pc::PrintableText(parent);
        return false;
      }
      path = folder + "/" + name;
      shown = pc::PrintableText(name);
      // Asked first so that a missing parent gets a reason that says where it was expected, not
      // the library's message about a failed open.
      if (access(path.c_str(), F_OK) != 0) {
        *error = std::string(Calls::kName) + " image's parent " + shown + " is not beside it in " +
                 pc::PrintableText(folder);
        return false;
      }
    }
    size64_t size = 0;
    Error* failure = nullptr;
    // The size is that of the image opened first; a parent may have another.
    if (Calls::MediaSize(files_.front(), &size, &failure) != 1) return Fail(failure, "", error);
    size_ = size;
    // A truncated image opens but cannot give its first sector: refused here with the
    // library's reason rather than later as a disk with no volume.
    uint8_t first[512];
    // A disk under 512 bytes has no full first sector and skips this test. A result of -1 becomes
    // a huge unsigned number in the comparison and so counts as a failure too.
    if (size_ >= sizeof first &&
        Calls::Read(files_.front(), first, sizeof first, 0, &failure) != sizeof first) {
      return Fail(failure, failure == nullptr ? "its first sector cannot be read" : "", error);
    }
    return true;
  }

  uint64_t size() const override { return size_; }

  bool Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) override {
    // Compared by subtraction, since offset + size could wrap. On a disk of 1000 bytes, 200 bytes
    // at 900 are refused because only 100 remain; zero bytes at 1000 are allowed.
    if (offset > size_ || size > size_ - offset) {
      *error = {.missing = true, .error_number = 0, .call = Calls::kRead};
      return false;
    }
    // The library may give fewer bytes than were asked for, so reading goes on from where it
    // stopped. A request for no bytes succeeds without a call.
    for (size_t done = 0; done < size;) {
      Error* failure = nullptr;
      // Only the first image is asked; what it does not hold itself, the library fetches from the
      // parents linked in Open.
      ssize_t n = Calls::Read(files_.front(), out + done, size - done,
                              static_cast<off64_t>(offset + done), &failure);
      if (n <= 0) {
        // pc::DiskError gets no text from the library here, so the error object is just released.
        // A result of 0 is reported as missing data, a negative one as EIO.
        if (failure != nullptr) Calls::FreeError(&failure);
        *error = {.missing = n == 0, .error_number = n < 0 ? EIO : 0, .call = Calls::kRead};
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // The library's first reason for `failure` (where it went wrong, not the calls above it),
  // without the name of the function that gave it.
  bool Fail(Error* failure, const std::string& what, std::string* error) {
    std::string reason = what;
    if (failure != nullptr) {
      char text[4096] = {};
      Calls::Message(failure, text, sizeof text);
      Calls::FreeError(&failure);
      std::string message = text;
      message = message.substr(0, message.find('\n'));
      size_t colon = message.find(": ");
      // Of "some_function: unable to read header." this keeps "unable to read header"; the loop
      // below takes off the full stop.
      if (colon != std::string::npos) message = message.substr(colon + 2);
      while (!message.empty() && message.back() == '.') message.pop_back();
      if (reason.empty()) reason = message;
    }
    *error = std::string(Calls::kName) +
             " image is damaged or unsupported: " + pc::PrintableText(reason);
    return false;
  }

  std::vector<File*> files_;  // the image, then each parent
  // What the libraries read the files through, freed after them.
  std::vector<std::shared_ptr<void>> kept_;
  uint64_t size_ = 0;
};

template <typename Calls>
std::unique_ptr<pc::Disk> OpenWith(const std::string& path, const std::string& folder,
                                   std::string* error) {
  // The functions in Calls go through the library's table, so it must be loaded before the disk
  // makes its first call.
  if (!LoadLibraryTable<typename Calls::Library>(error)) return nullptr;
  auto disk = std::make_unique<LibraryDisk<Calls>>();
  // On failure the disk is destroyed here, which closes the files opened so far.
  if (!disk->Open(path, folder, error)) return nullptr;
  return disk;
}

}  // namespace

std::string LastName(const std::string& stored_path) {
  // Both separators count, because the path may have been stored under Windows or under Unix.
  size_t slash = stored_path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? stored_path : stored_path.substr(slash + 1);
  // These two name directories, not files. The empty result makes Open refuse such a parent and
  // OpenExtents refuse such an extent.
  return name == "." || name == ".." ? "" : name;
}

std::unique_ptr<pc::Disk> OpenVirtualDisk(DiskFormat format, const std::string& path,
                                          const std::string& folder, std::string* error) {
  switch (format) {
    case DiskFormat::kVhd:
    // Both formats are read by libvhdi, which tells them apart itself.
    case DiskFormat::kVhdx: return OpenWith<VhdiCalls>(path, folder, error);
    case DiskFormat::kVmdk: return OpenWith<VmdkCalls>(path, folder, error);
    case DiskFormat::kQcow: return OpenWith<QcowCalls>(path, folder, error);
    default: break;
  }
  *error = "not a virtual machine disk";
  return nullptr;
}

}  // namespace app

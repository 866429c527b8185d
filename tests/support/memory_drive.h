// An in-memory pc::Drive for unit tests of the DOS kernel and the DOS library: a tree of
// directories and files in the order they were added, with writes, space, removability and
// the remote flag under the test's control.
#pragma once

#include <string>
#include <vector>

#include "pc/drives/drive.h"

namespace testing_support {

/// A DOS volume held in memory. Paths are DOS names separated by '\' from the root
/// ("SUB\\INNER.DIR"); the parent of what is added must exist.
class MemoryDrive : public pc::Drive {
 public:
  MemoryDrive();

  void AddDirectory(const std::string& path, uint8_t attributes = pc::attr::kDirectory);
  void AddFile(const std::string& path, uint32_t size = 0, uint8_t attributes = pc::attr::kArchive,
               uint16_t time = 0, uint16_t date = 0);
  /// A volume label entry in the root.
  void AddLabel(const std::string& label);
  /// A directory that is listed but cannot be entered (another file system).
  void AddForeignDirectory(const std::string& path);

  /// Whether the directory or file at `path` exists.
  bool Exists(const std::string& path) const;

  /// What MakeDirectory and RemoveDirectory answer; Ok (the default) carries them out.
  void set_write_status(pc::DriveStatus status) { write_status_ = status; }
  /// What every read answers instead of its result (Ok, the default: reads work).
  void set_read_status(pc::DriveStatus status) { read_status_ = status; }
  /// What reading the directory at `path` answers from now on, as a medium that fails there.
  void FailDirectory(const std::string& path, pc::DriveStatus status);
  /// A read failure for ReadFailures to give, as a drive records what it met.
  void AddReadFailure(const pc::ReadFailure& failure) { failures_.push_back(failure); }
  /// The id of the directory at `path` ("" the root); the test fails when there is none.
  pc::DirectoryId IdOf(const std::string& path) const;
  void set_space(const pc::DiskSpace& space) { space_ = space; }
  void set_removable(bool removable) { removable_ = removable; }
  void set_remote(bool remote) { remote_ = remote; }

  /// Entries read so far, for tests that a call did not touch the medium.
  int reads() const { return reads_; }

  pc::DirectoryId Root() const override { return 0; }
  pc::DriveStatus ReadEntry(pc::DirectoryId dir, uint32_t& position, pc::DirEntry& entry) override;
  pc::DriveStatus MakeDirectory(pc::DirectoryId parent, const std::string& name) override;
  pc::DriveStatus RemoveDirectory(pc::DirectoryId parent, const std::string& name) override;
  pc::DriveStatus FreeSpace(pc::DiskSpace& space) override;
  std::vector<pc::ReadFailure> ReadFailures() const override { return failures_; }
  pc::DriveStatus Ready() override { return read_status_; }
  bool removable() const override { return removable_; }
  bool remote() const override { return remote_; }

 private:
  struct Node {
    pc::DirEntry entry;
    pc::DirectoryId parent = 0;
    std::vector<pc::DirectoryId> children;  // listing order
    pc::DriveStatus read_status;            // what reading it answers, if not Ok
  };

  // The node at `path`, or -1.
  int Find(const std::string& path) const;
  // The node at `path`; aborts the test program when there is none.
  int Existing(const std::string& path) const;
  void Add(const std::string& path, pc::DirEntry entry);

  std::vector<Node> nodes_;
  pc::DriveStatus write_status_;
  pc::DriveStatus read_status_;
  pc::DiskSpace space_{4, 512, 1000, 2000};
  bool removable_ = false;
  bool remote_ = false;
  int reads_ = 0;
  std::vector<pc::ReadFailure> failures_;
};

}  // namespace testing_support

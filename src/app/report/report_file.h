// Where a report goes: standard output for "-"; straight into an open descriptor, a character
// device or a FIFO; else a file that appears whole or not at all. Nothing the run reads or
// writes is ever replaced by it.
#pragma once

#include <string>
#include <vector>

namespace app {

/// What a report must leave as it is: the sources of the drives, the files that they read
/// besides (an image's parent disks), and the folders that the snapshots and pictures go to.
struct ReportSurroundings {
  std::vector<std::string> sources;           // what C: and D: hold, as given ("ARCHIVE:NAME" too)
  std::vector<int> source_descriptors;        // what the drives hold open
  std::vector<std::string> snapshot_folders;  // --snapshots and --png
};

/// The descriptors open in the process, in increasing order: taken before and after the drives
/// open, the difference is what they hold.
std::vector<int> OpenDescriptors();

/// Checks, before the run, that the report can go to `target` without replacing what the run
/// reads or writes. A source is a file (or folder) that C: or D: holds, the archive of an
/// "ARCHIVE:NAME" and any file or block device of the source descriptors. "-" and a descriptor
/// named as /dev/fd/N or /proc/self/fd/N (or by a link that leads to one, as /dev/stdout does) must
/// be open; a character device or a FIFO (or a link to one) is written into; anything else is a new
/// name or a file (or a link, which is replaced) in a folder that exists, or that the run makes for
/// its snapshots. Refused: any of them that is a source (the same device and inode), a name inside
/// a source folder, a snapshot folder or a name above one, a snapshot file inside one, a folder, a
/// block device or a socket. False with a one-line `error` then.
bool CheckReportTarget(const std::string& target, const ReportSurroundings& around,
                       std::string* error);

/// Writes `text` to `target`: into standard output for "-", straight into a descriptor, a
/// character device or a FIFO; otherwise into a file of the target's folder with no name,
/// which takes the target's name once whole, so that a reader never sees half a report, a
/// link planted at `target` is replaced, never written through, and a signal during the
/// write leaves nothing behind. False with a one-line `error` when it cannot.
bool WriteReportFile(const std::string& target, const std::string& text, std::string* error);

}  // namespace app

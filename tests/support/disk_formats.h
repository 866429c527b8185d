// Disk images in every format the sources read, made by the real tools from one FAT image:
// qemu-img for the virtual machine disks, dsktrans for the floppy archives, the compressors
// and archivers for the rest. No tool writes two of them: a differencing VHD is made from
// qemu-img's dynamic one and an ApriDisk image from the raw sectors, each by the published
// layout.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// One format an image can be put into.
struct ImageFormat {
  std::string name;     // "vhd-dynamic", "imd", "gz", ...
  std::string kind;     // the report's source kind for it: "vhd", "imd", "gzip+image", ...
  bool floppy = false;  // made from a floppy image (the floppy archives hold floppies)
};

/// Every format made by MakeImage.
const std::vector<ImageFormat>& ImageFormats();

/// Makes `raw` (a FAT image file) into `format` in `dir`; returns the new file's path, or "" as a
/// test failure with the tool's output. "qcow2-child" is a qcow2 child over a backing file
/// base.qcow2 in `dir`, made from `older` (an earlier state of the same image), holding only
/// what changed since; "vhd-child" likewise a differencing VHD over base.vhd.
std::string MakeImage(const std::string& raw, const std::string& older, const ImageFormat& format,
                      const std::string& dir);

}  // namespace testing_support

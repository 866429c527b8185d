// Converting FAT images with the real tools.
#include "support/disk_formats.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace testing_support {

const std::vector<ImageFormat>& ImageFormats() {
  static const std::vector<ImageFormat> formats = {
      {"vhd-fixed", "vhd"},
      {"vhd-dynamic", "vhd"},
      {"vhdx", "vhdx"},
      {"vmdk", "vmdk"},
      {"vmdk-stream", "vmdk"},
      {"qcow2", "qcow2"},
      {"qcow2-child", "qcow2"},
      {"imd", "imd", true},
      {"td0", "td0", true},
      {"copyqm", "copyqm", true},
      {"dsk", "dsk", true},
      {"edsk", "edsk", true},
      {"gz", "gzip+image"},
      {"xz", "xz+image"},
      {"bz2", "bzip2+image"},
      {"zst", "zstd+image"},
      {"zip", "zip+image"},
      {"7z", "7z+image"},
      {"tar.gz", "gzip+tar+image"},
      {"imd.zip", "zip+imd", true},
  };
  return formats;
}

std::string MakeImage(const std::string& raw, const std::string& older, const ImageFormat& format,
                      const std::string& dir) {
  const std::string out = dir + "/disk." + format.name;
  const std::string in = ShellQuote(raw), to = ShellQuote(out);
  const std::string& f = format.name;
  std::string command;
  if (f == "vhd-fixed") command = "qemu-img convert -O vpc -o subformat=fixed " + in + " " + to;
  if (f == "vhd-dynamic") command = "qemu-img convert -O vpc " + in + " " + to;
  if (f == "vhdx") command = "qemu-img convert -O vhdx " + in + " " + to;
  if (f == "vmdk") command = "qemu-img convert -O vmdk " + in + " " + to;
  if (f == "vmdk-stream") {
    command = "qemu-img convert -O vmdk -o subformat=streamOptimized " + in + " " + to;
  }
  if (f == "qcow2") command = "qemu-img convert -O qcow2 " + in + " " + to;
  if (f == "qcow2-child") {
    const std::string base = ShellQuote(dir + "/base.qcow2");
    command = "qemu-img convert -O qcow2 " + ShellQuote(older) + " " + base + " && cd " +
              ShellQuote(dir) + " && qemu-img convert -O qcow2 -B base.qcow2 -F qcow2 " + in + " " +
              to;
  }
  const char* floppy_types[][2] = {
      {"imd", "imd"}, {"td0", "tele"}, {"copyqm", "qm"}, {"dsk", "dsk"}, {"edsk", "edsk"}};
  for (const auto& [name, type] : floppy_types) {
    if (f == name)
      command = "dsktrans -itype raw -otype " + std::string(type) + " " + in + " " + to;
  }
  if (f == "gz") command = "gzip -c " + in + " > " + to;
  if (f == "xz") command = "xz -T1 -c " + in + " > " + to;
  if (f == "bz2") command = "bzip2 -c " + in + " > " + to;
  if (f == "zst") command = "zstd -q -c " + in + " > " + to;
  if (f == "zip") command = "zip -q -j " + to + " " + in;
  if (f == "7z") command = "7z a -bd -bso0 " + to + " " + in;
  if (f == "tar.gz") {
    const std::filesystem::path path(raw);
    command = "tar -czf " + to + " -C " + ShellQuote(path.parent_path().string()) + " " +
              ShellQuote(path.filename().string());
  }
  if (f == "imd.zip") {
    const std::string imd = ShellQuote(dir + "/inner.imd");
    command =
        "dsktrans -itype raw -otype imd " + in + " " + imd + " && zip -q -j " + to + " " + imd;
  }
  std::string output;
  if (command.empty() || RunCommand(command + " 2>&1", &output) != 0) {
    ADD_FAILURE() << "cannot make " << f << ": " << command << "\n" << output;
    return "";
  }
  return out;
}

}  // namespace testing_support

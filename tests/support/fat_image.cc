// Builds FAT images with mkfs.fat and mtools, and reads them back through mdir.
#include "support/fat_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/ascii_case.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

// mtools reads no user configuration and does not refuse images with odd geometry.
constexpr char kMtoolsEnvironment[] = "MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 ";

// Creates FAT volumes in image files with mkfs.fat, then changes and lists their contents with
// mtools commands run through a shell. Make takes size and type from FactsOf and, for a
// partitioned image, writes the partition entry with Patch. The mtools methods go through Run,
// which turns a nonzero exit into a test failure, while List and FreeBytes parse the text of mdir.
// Patch, Read and Truncate bypass mtools and count from the start of the file, not of the volume.
struct KindFacts {
  const char* file;
  int fat_bits;
  uint64_t kib;       // volume size in KiB
  const char* extra;  // further mkfs.fat options
  uint8_t partition_type;
};

KindFacts FactsOf(FatKind kind) {
  switch (kind) {
    case FatKind::Floppy12: return {"fat12", 12, 1440, "", 0x01};
    case FatKind::Fat16: return {"fat16", 16, 20 * 1024, "", 0x06};
    // FAT32 needs at least 65,525 clusters. One sector per cluster splits these 40 MiB into
    // roughly 80,000, where larger clusters would fall below that.
    case FatKind::Fat32: return {"fat32", 32, 40 * 1024, "-s 1", 0x0C};
  }
  return {"fat16", 16, 20 * 1024, "", 0x06};
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// Lowest byte first, dropping what does not fit: 2880 (0B40h) in 4 bytes gives 40 0B 00 00.
std::string LittleEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

FatImage FatImage::Make(const std::string& dir, FatKind kind, bool with_mbr) {
  KindFacts facts = FactsOf(kind);
  std::string path = dir + "/" + facts.file + (with_mbr ? "-mbr" : "") + ".img";
  uint64_t offset = with_mbr ? kMbrVolumeOffset : 0;
  FatImage image(path, dir, kind, offset);
  std::error_code ignored;
  // truncate keeps the bytes of an existing file, so an earlier image of the same name has to go
  // first.
  std::filesystem::remove(path, ignored);
  std::string command = "truncate -s " + std::to_string(offset + facts.kib * 1024) + " " +
                        ShellQuote(path) + " && mkfs.fat --invariant -F " +
                        std::to_string(facts.fat_bits) + " " + facts.extra;
  if (with_mbr) {
    // Both options count 512-byte sectors: the first places the volume in the file, the second
    // records the sectors before it in the boot sector.
    command += " --offset=" + std::to_string(offset / 512) + " -h " + std::to_string(offset / 512);
  }
  command += " " + ShellQuote(path) + " " + std::to_string(facts.kib) + " 2>&1";
  std::string output;
  if (RunCommand(command, &output) != 0) {
    ADD_FAILURE() << "mkfs.fat failed: " << command << "\n" << output;
    return image;
  }
  if (with_mbr) {
    // One primary partition: not active, CHS fields unused (FFh), LBA start and length.
    std::string entry;
    // Appended as a char, because the string literal "\0" would add nothing and shift the fields
    // after it.
    entry += '\0';
    entry += "\xFF\xFF\xFF";
    entry += static_cast<char>(facts.partition_type);
    entry += "\xFF\xFF\xFF";
    entry += LittleEndian(offset / 512, 4);
    // Two sectors to the KiB: the 20 MiB volume gives 20,480 * 2 = 40,960.
    entry += LittleEndian(facts.kib * 2, 4);
    // The entry is 1 + 3 + 1 + 3 + 4 + 4 = 16 bytes and fills the first of the table's four slots.
    image.Patch(0x1BE, entry);
    image.Patch(0x1FE, "\x55\xAA");
  }
  return image;
}

std::string FatImage::ImageArgument() const {
  std::string argument = "-i " + ShellQuote(path_);
  // The "@@" suffix tells mtools at which byte of the file the volume starts.
  if (volume_offset_ != 0)
    argument = "-i " + ShellQuote(path_ + "@@" + std::to_string(volume_offset_));
  return argument;
}

// Makes an absolute mtools path and collapses repeated separators: \DOS\\SUB becomes ::/DOS/SUB,
// and an empty path the root, ::/. A trailing separator survives, which CopyMany uses.
std::string FatImage::Target(const std::string& dos_path) {
  std::string target = "::/";
  for (char c : dos_path) {
    if (c == '\\') c = '/';
    if (c == '/' && target.back() == '/') continue;
    target += c;
  }
  return ShellQuote(target);
}

bool FatImage::Run(const std::string& command, std::string* output) const {
  std::string text;
  // With standard input at /dev/null a prompt from mtools meets end of file instead of hanging the
  // test.
  int status = RunCommand(kMtoolsEnvironment + command + " </dev/null 2>&1", &text);
  if (output != nullptr) *output = text;
  if (status != 0) {
    ADD_FAILURE() << "command failed (" << status << "): " << command << "\n" << text;
    return false;
  }
  return true;
}

std::string FatImage::StageFile(const std::string& content) const {
  std::string stage = dir_ + "/.fat-image-stage";
  // The temporary stream closes at the end of this statement, so the content is on disk before
  // mcopy reads it. The name is fixed, so only one staged file can exist per directory.
  std::ofstream(stage, std::ios::binary | std::ios::trunc) << content;
  return stage;
}

void FatImage::Mkdir(const std::string& dos_path) {
  Run("mmd " + ImageArgument() + " " + Target(dos_path));
}

void FatImage::Copy(const std::string& dos_path, size_t size) {
  CopyText(dos_path, std::string(size, 'x'));
}

void FatImage::CopyText(const std::string& dos_path, const std::string& content) {
  std::string stage = StageFile(content);
  // "-D o" overwrites an existing file of that name without asking.
  Run("mcopy -D o " + ImageArgument() + " " + ShellQuote(stage) + " " + Target(dos_path));
  std::error_code ignored;
  std::filesystem::remove(stage, ignored);
}

void FatImage::CopyMany(const std::string& dos_dir, const std::vector<std::string>& names,
                        size_t size) {
  if (names.empty()) return;
  std::filesystem::path stage = dir_ + "/.fat-image-many";
  std::error_code ignored;
  std::filesystem::remove_all(stage, ignored);
  std::filesystem::create_directories(stage);
  std::string content(size, 'x');
  std::string command = "mcopy -D o " + ImageArgument();
  for (const std::string& name : names) {
    std::ofstream(stage / name, std::ios::binary) << content;
    command += " " + ShellQuote((stage / name).string());
  }
  // The trailing slash marks the target as a directory; Target drops it if dos_dir already ends in
  // one.
  command += " " + Target(dos_dir + "/");
  Run(command);
  std::filesystem::remove_all(stage, ignored);
}

void FatImage::Attrib(const std::string& dos_path, const std::string& flags) {
  Run("mattrib " + ImageArgument() + " " + flags + " " + Target(dos_path));
}

void FatImage::Delete(const std::string& dos_path) {
  Run("mdel " + ImageArgument() + " " + Target(dos_path));
}

void FatImage::Label(const std::string& label) {
  // A label is not a path, so it follows "::" directly instead of passing through Target.
  Run("mlabel " + ImageArgument() + " " + ShellQuote("::" + label));
}

std::string FatImage::Mdir(const std::string& dos_path) const {
  std::string output;
  Run("mdir -a " + ImageArgument() + " " + Target(dos_path), &output);
  return output;
}

// Reads mdir's fixed columns: the name in 0 to 7, the extension in 9 to 11 and the size or <DIR>
// from 13. "COMMAND  COM" thus becomes COMMAND.COM.
std::vector<ListedEntry> FatImage::List(const std::string& dos_path) const {
  std::vector<ListedEntry> entries;
  std::string text = Mdir(dos_path);
  bool in_listing = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("Directory for ", 0) == 0) {
      in_listing = true;
      continue;
    }
    // This test must precede the next one: the volume lines above the listing also begin with a
    // space and would end the loop at once.
    if (!in_listing || line.empty()) continue;
    if (line[0] == ' ' || line.rfind("No files", 0) == 0) break;  // the totals
    if (line.size() < 13) continue;
    ListedEntry entry;
    std::string base = pc::AsciiUpper(Trim(line.substr(0, 8)));
    std::string extension = pc::AsciiUpper(Trim(line.substr(9, 3)));
    entry.name = extension.empty() ? base : base + "." + extension;
    std::string rest = Trim(line.substr(13));
    if (rest.rfind("<DIR>", 0) == 0) {
      entry.directory = true;
    } else {
      entry.size = std::stoull(rest.substr(0, rest.find(' ')));
    }
    entries.push_back(entry);
  }
  return entries;
}

uint64_t FatImage::FreeBytes() const {
  std::string text = Mdir("");
  size_t at = text.find("bytes free");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no free bytes in mdir output:\n" << text;
    return 0;
  }
  size_t line_start = text.rfind('\n', at);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  uint64_t value = 0;
  for (size_t i = line_start; i < at; ++i) {
    // Keeps only the digits, since mdir groups them with spaces: "1 457 664 bytes free" gives
    // 1457664.
    if (std::isdigit(static_cast<unsigned char>(text[i]))) value = value * 10 + (text[i] - '0');
  }
  return value;
}

void FatImage::Patch(uint64_t offset, const std::string& bytes) {
  // Opening for both input and output keeps the existing bytes and does not create a missing file.
  std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot patch " << path_ << " at " << offset;
}

void FatImage::PatchU16(uint64_t offset, uint16_t value) {
  Patch(offset, LittleEndian(value, 2));
}

void FatImage::PatchU32(uint64_t offset, uint32_t value) {
  Patch(offset, LittleEndian(value, 4));
}

std::string FatImage::Read(uint64_t offset, size_t size) const {
  std::ifstream file(path_, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(size, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  // A read past the end returns only the bytes that were there, possibly none, without a test
  // failure.
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

void FatImage::Truncate(uint64_t size) {
  std::error_code error;
  // A size above the current one extends the file with zeros.
  std::filesystem::resize_file(path_, size, error);
  if (error) ADD_FAILURE() << "cannot truncate " << path_ << ": " << error.message();
}

}  // namespace testing_support

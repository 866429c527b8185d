// Mapping DOS paths to real paths.
#include "app/report/real_paths.h"

#include "app/render/cp437_unicode.h"

namespace app {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 character at `text[at]`, or 0: no overlong form, no
// surrogate, nothing beyond U+10FFFF.
size_t Utf8Length(std::string_view text, size_t at) {
  size_t next = at;
  char32_t c = 0;
  if (!DecodeUtf8(text, &next, &c)) return 0;
  const size_t length = next - at;
  // The smallest value that needs this many bytes: 2Fh written in two bytes is below 80h, so it is
  // refused as overlong.
  const char32_t least = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string EscapedName(std::string_view bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size();) {
    if (size_t length = Utf8Length(bytes, at)) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      // Only one byte is escaped before decoding is tried again, so 41h FFh 42h gives A\xFFB. The
      // unsigned type keeps the shift below from yielding a negative index.
      const auto byte = static_cast<unsigned char>(bytes[at++]);
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 15];
    }
  }
  return text;
}

std::string Cp437Text(std::string_view text) {
  std::string out;
  for (char c : text) AppendUtf8(Cp437ToUnicode32(static_cast<uint8_t>(c)), out);
  return out;
}

// Walks down from the root one component at a time, keeping each prefix in known_: after
// "UTIL\BIN", a call for "UTIL\DOC" starts from the stored "UTIL" and looks up only "DOC". An
// empty path skips the loop and gives ".".
std::optional<std::string> RealPathMapper::RealPath(const std::string& dos_path) {
  pc::DirectoryId dir = drive_.Root();
  std::string real_path = ".";
  for (size_t start = 0; start < dos_path.size();) {
    size_t end = dos_path.find('\\', start);
    if (end == std::string::npos) end = dos_path.size();
    const std::string name = dos_path.substr(start, end - start);
    const std::string prefix = dos_path.substr(0, end);
    // After the last component this is past the end, which stops the loop.
    start = end + 1;

    auto known = known_.find(prefix);
    if (known == known_.end()) {
      std::optional<pc::DirectoryId> child = Child(dir, name);
      // Nothing is stored in known_ for a failure, but Child keeps its listing, so asking again
      // does not read the directory again.
      if (!child) return std::nullopt;
      std::optional<std::string> real_name = drive_.RealName(dir, name);
      const std::string shown = real_name ? EscapedName(*real_name) : Cp437Text(name);
      const std::string path = real_path == "." ? shown : real_path + "/" + shown;
      known = known_.emplace(prefix, Known{*child, path}).first;
    }
    dir = known->second.id;
    real_path = known->second.real_path;
  }
  return real_path;
}

std::optional<pc::DirectoryId> RealPathMapper::Child(pc::DirectoryId dir, const std::string& name) {
  // A new, empty listing means `dir` has not been read yet; later calls search the stored one.
  auto [listing, added] = children_.try_emplace(dir);
  if (added) {
    uint32_t position = 0;
    pc::DirEntry entry;
    // The first result that is not ok ends the reading, and the entries gathered until then remain
    // the listing.
    while (drive_.ReadEntry(dir, position, entry).ok()) {
      if ((entry.attributes & pc::attr::kDirectory) != 0 && entry.enterable && entry.name != "." &&
          entry.name != "..") {
        listing->second.try_emplace(entry.name, entry.child);
      }
    }
  }
  auto found = listing->second.find(name);
  if (found == listing->second.end()) return std::nullopt;
  return found->second;
}

}  // namespace app

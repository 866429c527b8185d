// The host folder drive's compact listing: entries shown as DOS entries, and looked up by name.
#include "pc/drives/host_listing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/ascii_case.h"

namespace pc {
namespace {

// Below this many entries a lookup reads them in turn rather than making an index.
constexpr size_t kIndexedFrom = 32;

static_assert(std::endian::native == std::endian::little);

// A held entry's found bytes: attributes, time, date and size little-endian, then the name.
HeldEntry HeldOf(uint32_t slot, uint8_t attributes, DosStamp stamp, uint32_t size) {
  HeldEntry held;
  held.slot = static_cast<uint16_t>(slot);
  uint8_t* found = held.found.data();
  found[0] = attributes;
  found[HeldEntry::kTime] = static_cast<uint8_t>(stamp.time);
  found[HeldEntry::kTime + 1] = static_cast<uint8_t>(stamp.time >> 8);
  found[HeldEntry::kDate] = static_cast<uint8_t>(stamp.date);
  found[HeldEntry::kDate + 1] = static_cast<uint8_t>(stamp.date >> 8);
  for (size_t i = 0; i < 4; ++i) found[HeldEntry::kSize + i] = static_cast<uint8_t>(size >> 8 * i);
  return held;
}

// Whether `name_template` holds a '.', eight bytes at a time (bytes 0 to 7, then 3 to 10).
bool HasDot(const NameTemplate& name_template) {
  auto has_dot = [](const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    constexpr uint64_t kOnes = 0x0101010101010101u;
    const uint64_t x = word ^ (kOnes * '.');  // a '.' byte becomes 0
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
  };
  return has_dot(name_template.data()) || has_dot(name_template.data() + 3);
}

}  // namespace

void HostListing::MakeHeld() {
  held_made_ = true;
  // The slots a held entry numbers.
  constexpr uint32_t kMostHeld = uint32_t{UINT16_MAX} + 1;
  const uint32_t count = std::min(positions(), kMostHeld);
  held_.resize(count);
  uint32_t position = 0;
  if (has_dots) {
    for (; position < 2 && position < count; ++position) {
      HeldEntry& dots = held_[position];
      dots = HeldOf(position, attr::kDirectory, position == 0 ? dot_stamp : dot_dot_stamp, 0);
      dots.name_length = static_cast<uint8_t>(position + 1);
      std::memset(dots.found.data() + HeldEntry::kName, '.', dots.name_length);
    }
  }
  const uint32_t first = has_dots ? 2 : 0;
  for (; position < count; ++position) {
    const HostEntry& entry = entries[position - first];
    // A dot in a template would split its name elsewhere when the name is read back.
    if (entry.failed() || HasDot(entry.name_template)) break;
    // Written in place over the zeros it was made with: the found bytes' fields are the
    // entry's own, little-endian.
    HeldEntry& held = held_[position];
    held.slot = static_cast<uint16_t>(position);
    held.found[0] = entry.dos_attributes();
    std::memcpy(held.found.data() + HeldEntry::kTime, &entry.stamp.time, sizeof entry.stamp.time);
    std::memcpy(held.found.data() + HeldEntry::kDate, &entry.stamp.date, sizeof entry.stamp.date);
    const uint32_t size = entry.size();
    std::memcpy(held.found.data() + HeldEntry::kSize, &size, sizeof size);
    // The name written where a find copies it from.
    static_assert(HeldEntry::kFoundSize - HeldEntry::kName ==
                  kTemplateNameLength + 1 + kTemplateExtensionLength);
    auto& text = *reinterpret_cast<char(*)[kTemplateNameLength + 1 + kTemplateExtensionLength]>(
        held.found.data() + HeldEntry::kName);
    held.name_length = static_cast<uint8_t>(NameTextOf(entry.name_template, text).size());
  }
  held_.resize(position);
  held_whole_ = held_.size() == positions();
}

void HostListing::Describe(uint32_t position, DirEntry& out) const {
  if (has_dots && position < 2) {
    out.name.assign(position == 0 ? "." : "..");
    out.name_template = TemplateOfName(out.name);
    out.attributes = attr::kDirectory;
    const DosStamp& stamp = position == 0 ? dot_stamp : dot_dot_stamp;
    out.time = stamp.time;
    out.date = stamp.date;
    out.size = 0;
    out.child = position == 0 ? dir : parent;
    out.enterable = true;
    return;
  }
  const HostEntry& entry = entries[position - (has_dots ? 2 : 0)];
  NameOfTemplate(entry.name_template, out.name);
  out.name_template = entry.name_template;
  out.attributes = entry.dos_attributes();
  out.time = entry.stamp.time;
  out.date = entry.stamp.date;
  out.size = entry.size();
  out.enterable = entry.enterable();
  out.child = entry.child();
}

const char* HostListing::HostName(const HostEntry& entry, std::string& spare) const {
  uint8_t kind = entry.attributes & HostEntry::kNameBits;
  if (kind == HostEntry::kNameNotHeld) return nullptr;
  if (kind == HostEntry::kNameHeld) {
    auto index = static_cast<uint32_t>(&entry - entries.data());
    auto held =
        std::lower_bound(held_names.begin(), held_names.end(), std::make_pair(index, uint32_t{0}));
    if (held == held_names.end() || held->first != index) return nullptr;
    return names.c_str() + held->second;
  }
  NameOfTemplate(entry.name_template, spare);
  if (kind == HostEntry::kNameAsLowerDos) {
    for (char& c : spare) c = AsciiLower(c);
  }
  return spare.c_str();
}

int64_t HostListing::Find(const NameTemplate& name_template) {
  if (entries.size() < kIndexedFrom) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name_template == name_template) return static_cast<int64_t>(i);
    }
    return -1;
  }
  if (by_template_.empty()) {
    by_template_.resize(entries.size());
    for (uint32_t i = 0; i < by_template_.size(); ++i) by_template_[i] = i;
    // Stable, so that of equal templates the first in listing order comes first.
    std::stable_sort(by_template_.begin(), by_template_.end(), [&](uint32_t a, uint32_t b) {
      return entries[a].name_template < entries[b].name_template;
    });
  }
  auto found = std::lower_bound(by_template_.begin(), by_template_.end(), name_template,
                                [&](uint32_t index, const NameTemplate& wanted) {
                                  return entries[index].name_template < wanted;
                                });
  if (found == by_template_.end() || entries[*found].name_template != name_template) return -1;
  return *found;
}

size_t HostListing::Bytes() const {
  return sizeof(*this) + entries.capacity() * sizeof(HostEntry) + names.capacity() +
         by_template_.capacity() * sizeof(uint32_t) + held_.capacity() * sizeof(HeldEntry) +
         held_names.capacity() * sizeof(held_names[0]) + failures.capacity() * sizeof(ReadFailure);
}

}  // namespace pc

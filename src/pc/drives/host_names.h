// DOS names for host file names: a host name that is already a valid 8.3 name keeps it (upper
// case); any other name gets a unique alias in the NAME~N.EXT style.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/name_template.h"

namespace pc {

/// Returns true when `host_name`, upper-cased, is a valid DOS 8.3 name (plain ASCII, a base of
/// one to eight characters and at most one dot with one to three characters after it), and
/// writes that upper-cased name to `dos_name`.
bool ShortNameOf(std::string_view host_name, std::string* dos_name);

/// Gives the DOS name of every name in `host_names`, which come in listing order (byte order).
/// Each result is unique within the list: a valid 8.3 name keeps itself unless an earlier name
/// took it already (a case clash); the others get NAME~N.EXT aliases, numbered in list order,
/// made only of characters that DOS allows in a name.
std::vector<std::string> AssignDosNames(std::span<const std::string_view> host_names);
std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names);

/// How a host name is spelt beside its DOS name: as it, as it in lower case, or otherwise (an
/// alias, or letters of both cases).
enum class Spelling : uint8_t { kOther, kAsDos, kAsLowerDos };

/// AssignDosNames for one directory after another, giving each name's template; it keeps its
/// storage from one directory to the next.
class DosNamer {
 public:
  /// The template of the DOS name of each of `host_names` into `templates`, as AssignDosNames
  /// names them, and with `spellings` (as many, or none) how each host name is spelt beside it.
  void Assign(std::span<const std::string_view> host_names, std::span<NameTemplate> templates,
              std::span<Spelling> spellings = {});

  /// About the memory its storage takes.
  size_t Bytes() const;

 private:
  // Takes `name` for one entry; false when another has it.
  bool Claim(const NameTemplate& name);
  static size_t Hash(const NameTemplate& name);
  // The last number given to the aliases of the prefix and extension that `parts` holds (the
  // first six characters of its name field, its extension).
  uint32_t& NextNumber(const NameTemplate& parts);

  // The numbering of one prefix and extension; an extension of 0 marks a free slot.
  struct Numbering {
    uint64_t prefix = 0;
    uint32_t extension = 0;
    uint32_t next = 0;
  };

  std::vector<NameTemplate> slots_;  // an open-addressed set; all NUL marks a free slot
  std::vector<size_t> need_alias_;
  std::vector<Numbering> numbers_;  // an open-addressed map, at most half full
};

}  // namespace pc

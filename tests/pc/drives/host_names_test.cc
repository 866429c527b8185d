// Tests of DOS names for host file names: 8.3 names as they stand, aliases for the rest.
#include "pc/drives/host_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/ascii_case.h"

namespace pc {
namespace {

// The naming done the plain way, one std::string at a time: the reference that the drive's
// naming must agree with name for name.
namespace plain {

bool IsNameCharacter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string::npos;
}

size_t Utf8SequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  unsigned lead = byte(0), low = 0x80, high = 0xBF;
  size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

bool ShortName(std::string_view host, std::string* dos) {
  size_t dot = host.find('.');
  size_t base = dot == std::string_view::npos ? host.size() : dot;
  if (base == 0 || base > 8) return false;
  if (dot != std::string_view::npos && (host.size() - dot - 1 == 0 || host.size() - dot - 1 > 3))
    return false;
  std::string upper;
  for (size_t i = 0; i < host.size(); ++i) {
    if (i == dot) {
      upper += '.';
    } else if (IsNameCharacter(static_cast<unsigned char>(host[i]))) {
      upper += AsciiUpper(host[i]);
    } else {
      return false;
    }
  }
  *dos = upper;
  return true;
}

std::string CleanPart(std::string_view part, size_t most) {
  std::string clean;
  for (size_t i = 0; i < part.size() && clean.size() < most;) {
    unsigned char c = static_cast<unsigned char>(part[i]);
    if (c < 0x80) {
      if (IsNameCharacter(c)) {
        clean += AsciiUpper(part[i]);
      } else if (c != ' ' && c != '.') {
        clean += '_';
      }
      ++i;
    } else {
      clean += '_';
      i += std::max<size_t>(1, Utf8SequenceLength(part, i));
    }
  }
  return clean;
}

std::vector<std::string> Names(const std::vector<std::string>& host) {
  std::vector<std::string> dos(host.size());
  std::set<std::string> taken;
  std::vector<size_t> need_alias;
  for (size_t i = 0; i < host.size(); ++i) {
    if (ShortName(host[i], &dos[i]) && taken.insert(dos[i]).second) continue;
    need_alias.push_back(i);
  }
  std::unordered_map<std::string, uint32_t> next;
  for (size_t i : need_alias) {
    std::string_view name = host[i];
    size_t start = name.find_first_not_of('.');
    name = start == std::string_view::npos ? std::string_view() : name.substr(start);
    size_t dot = name.rfind('.');
    std::string prefix = CleanPart(name.substr(0, dot), 6);
    std::string ext = dot == std::string_view::npos ? "" : CleanPart(name.substr(dot + 1), 3);
    uint32_t& number = next[prefix + "." + ext];
    do {
      std::string digits = "~" + std::to_string(++number);
      dos[i] = prefix.substr(0, std::min(prefix.size(), 8 - std::min<size_t>(8, digits.size()))) +
               digits;
      if (!ext.empty()) dos[i] += "." + ext;
    } while (!taken.insert(dos[i]).second);
  }
  return dos;
}

}  // namespace plain

// A DOS name fit for the DTA: 1-8 name characters, at most one dot and 1-3 after it.
bool IsCleanDosName(const std::string& name) {
  std::string same;
  return ShortNameOf(name, &same) && same == name;
}

TEST(ShortNameOf, AcceptsOnlyValidEightDotThreeNames) {
  struct Case {
    std::string host;
    const char* dos;  // nullptr: not a short name
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
      {"a", "A"},
      {"~1!#$%&'.()-", "~1!#$%&'.()-"},
      {"x~1!#$%&'()", nullptr},  // base too long
      {"x.()-@", nullptr},       // extension too long
      {"{a}-b@^.$_`", "{A}-B@^.$_`"},
      {"ABCDEFGHI", nullptr},
      {"a.b.c", nullptr},
      {"a b", nullptr},
      {".hidden", nullptr},
      {"noext.", nullptr},
      {"a+b", nullptr},
      {"a\x01", nullptr},
      {"caf\xC3\xA9", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string dos = "unchanged";
    EXPECT_EQ(c.dos != nullptr, ShortNameOf(c.host, &dos)) << c.host;
    if (c.dos != nullptr) {
      EXPECT_EQ(c.dos, dos) << c.host;
    }
  }
}

TEST(AssignDosNames, GivesEachKindOfNameItsAlias) {
  struct Case {
    std::vector<std::string> host;  // in listing order
    std::vector<std::string> dos;
  } cases[] = {
      {{"readme.txt"}, {"README.TXT"}},
      {{"longfilename.txt"}, {"LONGFI~1.TXT"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"file.html"}, {"FILE~1.HTM"}},
      {{"my file.doc"}, {"MYFILE~1.DOC"}},
      {{".bashrc"}, {"BASHRC~1"}},
      {{".tar.gz"}, {"TAR~1.GZ"}},
      {{"noext."}, {"NOEXT~1"}},
      {{"a+b,c.d[e]"}, {"A_B_C~1.D_E"}},
      {{"r\xC3\xA9sum\xC3\xA9.txt"}, {"R_SUM_~1.TXT"}},  // two-byte UTF-8
      {{"\xE2\x82\xAC"
        "5.txt"},
       {"_5~1.TXT"}},                             // three-byte UTF-8
      {{"bad\xFF\xC3.t\x80t"}, {"BAD__~1.T_T"}},  // broken UTF-8
      {{"tab\tname\x7F"}, {"TAB_NA~1"}},          // control characters
      {{"..."}, {"~1"}},
      // Case clash: the first in byte order keeps the name.
      {{"README.TXT", "Readme.txt", "readme.txt"}, {"README.TXT", "README~1.TXT", "README~2.TXT"}},
      // An alias never takes a name that a later host name has as its own.
      {{"LONGNAME1.TXT", "LONGNA~1.TXT"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
      // Numbers of two digits shorten the prefix to keep eight characters.
      {{"longname01", "longname02", "longname03", "longname04", "longname05", "longname06",
        "longname07", "longname08", "longname09", "longname10", "longname11"},
       {"LONGNA~1", "LONGNA~2", "LONGNA~3", "LONGNA~4", "LONGNA~5", "LONGNA~6", "LONGNA~7",
        "LONGNA~8", "LONGNA~9", "LONGN~10", "LONGN~11"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = AssignDosNames(c.host);
    EXPECT_EQ(c.dos, names) << c.host[0];
    for (const std::string& name : names) EXPECT_TRUE(IsCleanDosName(name)) << name;
  }
}

TEST(AssignDosNames, KeepsManySimilarNamesUnique) {
  std::vector<std::string> host;
  for (int i = 0; i < 20000; ++i)
    host.push_back("photograph-" + std::to_string(100000 + i) + ".jpeg");
  std::vector<std::string> names = AssignDosNames(host);
  EXPECT_EQ("PHOTOG~1.JPE", names[0]);
  EXPECT_EQ("PHO~9999.JPE", names[9998]);
  EXPECT_EQ("PH~10000.JPE", names[9999]);
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(host.size(), distinct.size());
  for (const std::string& name : names) ASSERT_TRUE(IsCleanDosName(name)) << name;
}

// Directories of generated names, made of the pieces that each rule of the naming turns on:
// both cases, dots and blanks anywhere, punctuation DOS allows and refuses, control bytes,
// good and broken UTF-8, names that look like aliases, and many names of one stem; each named
// afresh and by one namer kept from directory to directory.
TEST(AssignDosNames, NamesGeneratedDirectoriesAsThePlainNamingDoes) {
  const std::vector<std::string> pieces = {"a",
                                           "B",
                                           "z",
                                           "Q",
                                           "0",
                                           "9",
                                           ".",
                                           ".",
                                           " ",
                                           "~",
                                           "~1",
                                           "!",
                                           "{",
                                           "`",
                                           "+",
                                           ",",
                                           "[",
                                           "=",
                                           "\x01",
                                           "\x7F",
                                           "\t",
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xFF",
                                           "\xC3",
                                           "\xED\xA0\x80",
                                           "long",
                                           "NAME",
                                           "txt",
                                           "TXT",
                                           "Tar",
                                           "gz",
                                           "ext"};
  std::mt19937 random(19);
  auto name_of = [&](size_t most_pieces) {
    std::string name;
    size_t count = 1 + random() % most_pieces;
    for (size_t k = 0; k < count; ++k) name += pieces[random() % pieces.size()];
    return name;
  };
  DosNamer reused;
  for (int directory = 0; directory < 400; ++directory) {
    std::vector<std::string> host;
    const size_t count = 1 + random() % 120;
    const std::string stem = name_of(4);
    for (size_t i = 0; i < count; ++i) {
      switch (random() % 4) {
        case 0: host.push_back(name_of(3)); break;
        case 1: host.push_back(name_of(14)); break;
        case 2: host.push_back(stem + std::to_string(random() % 50) + name_of(2)); break;
        default: {  // an earlier name in another case, or as if it were an alias
          std::string other = host.empty() ? stem : host[random() % host.size()];
          if (random() % 2 == 0) {
            for (char& c : other) c = random() % 2 ? AsciiUpper(c) : AsciiLower(c);
          } else {
            other = plain::Names({other})[0];
          }
          host.push_back(other);
        }
      }
    }
    std::sort(host.begin(), host.end());
    host.erase(std::unique(host.begin(), host.end()), host.end());
    const std::vector<std::string> want = plain::Names(host);
    ASSERT_EQ(want, AssignDosNames(host)) << "directory " << directory;
    // The same from a namer that named every directory before, as a reader thread's does.
    std::vector<std::string_view> views(host.begin(), host.end());
    std::vector<NameTemplate> templates(host.size());
    std::vector<Spelling> spellings(host.size());
    reused.Assign(views, templates, spellings);
    for (size_t i = 0; i < host.size(); ++i) {
      std::string dos;
      NameOfTemplate(templates[i], dos);
      ASSERT_EQ(want[i], dos) << "directory " << directory << ", name " << i;
      std::string lower = dos;
      for (char& c : lower) c = AsciiLower(c);
      const Spelling spelt = host[i] == dos     ? Spelling::kAsDos
                             : host[i] == lower ? Spelling::kAsLowerDos
                                                : Spelling::kOther;
      ASSERT_EQ(spelt, spellings[i]) << host[i];
    }
    for (const std::string& name : host) {
      std::string plain_short, got;
      ASSERT_EQ(plain::ShortName(name, &plain_short), ShortNameOf(name, &got)) << name;
      ASSERT_EQ(plain_short, got) << name;
    }
  }
}

// The largest directory the drive names: one stem takes every number up to 65,536, each number
// of digits shortening the prefix, and names of thousands of bytes are cut where they begin.
TEST(AssignDosNames, NamesTheLargestDirectoryAsThePlainNamingDoes) {
  std::vector<std::string> host;
  for (int i = 0; i < 65536; ++i) {
    host.push_back(i % 1000 == 0 ? std::string(4000 + i / 1000, 'x') + "." + std::to_string(i)
                                 : "Report of the year " + std::to_string(1000000 + i) + ".txt");
  }
  std::sort(host.begin(), host.end());
  std::vector<std::string> names = AssignDosNames(host);
  EXPECT_EQ(plain::Names(host), names);
  EXPECT_EQ(65536u, std::set<std::string>(names.begin(), names.end()).size());
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "RE~65470.TXT"));
}

}  // namespace
}  // namespace pc

// Tests of DOS names for host file names: 8.3 names as they stand, aliases for the rest.
#include "pc/drives/host_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pc {
namespace {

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

}  // namespace
}  // namespace pc

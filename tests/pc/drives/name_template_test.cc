// Name templates, wildcards and the splitting of DOS paths.
#include "pc/drives/name_template.h"

#include <string>

#include <gtest/gtest.h>

namespace pc {
namespace {

// An empty `expected` stands for refusal. A star fills only the rest of its own field, so "*"
// leaves the extension blank and matches fewer names than "*.*", while overlong fields are cut:
// LONGFILENAME.TEXT keeps LONGFILE and TEX.
TEST(NameTemplateTest, MakesTemplates) {
  struct Case {
    std::string component;
    bool wildcards;
    std::string expected;  // "" = refused
  };
  const Case cases[] = {
      {"readme", false, "README     "},
      {"autoexec.bat", false, "AUTOEXECBAT"},
      {"LONGFILENAME.TEXT", false, "LONGFILETEX"},
      {"FOO.", false, "FOO        "},
      {"FOO   ", false, "FOO        "},
      {"*.*", true, "???????????"},
      {"A*.T?", true, "A???????T? "},
      {"*", true, "????????   "},
      {"*.*", false, ""},
      {"   ", false, ""},
      {" A", false, " A         "},  // a blank before the name is kept
      {"", false, ""},
      {".TXT", false, ""},
      {"A.B.C", false, ""},
      {"A+B", false, ""},
      {"A\x01", false, ""},
      {"\x82T\xE9", false, "\x82T\xE9        "},  // bytes above 7Fh are names too
  };
  for (const Case& c : cases) {
    NameTemplate out;
    bool ok = MakeTemplate(c.component, c.wildcards, out);
    EXPECT_EQ(!c.expected.empty(), ok) << c.component;
    if (ok) {
      EXPECT_EQ(c.expected, std::string(out.begin(), out.end())) << c.component;
    }
  }
}

TEST(NameTemplateTest, EntryTemplatesAndMatching) {
  auto text = [](const NameTemplate& name_template) {
    return std::string(name_template.begin(), name_template.end());
  };
  // `stored` must be exactly 11 bytes, since the template starts uninitialized. The output string
  // starts with old text to show that `NameOfTemplate` replaces it instead of appending.
  auto name = [](const std::string& stored) {
    NameTemplate name_template;
    std::copy(stored.begin(), stored.end(), name_template.begin());
    std::string out = "left over";
    NameOfTemplate(name_template, out);
    return out;
  };
  // Copies 11 characters unchecked, so each pattern literal must be at least that long.
  auto pattern = [](const char* wildcards) {
    NameTemplate name_template;
    std::copy_n(wildcards, name_template.size(), name_template.begin());
    return name_template;
  };
  // The dot names have no base before the dot, so they get fixed templates instead of being split
  // into two fields.
  EXPECT_EQ(kDotDotTemplate, TemplateOfName(".."));
  EXPECT_EQ(kDotTemplate, TemplateOfName("."));
  EXPECT_EQ("TOOL    EXE", text(TemplateOfName("TOOL.EXE")));
  EXPECT_EQ("LONGNAMETXT", text(TemplateOfName("LONGNAMEX.TXTS")));
  EXPECT_EQ("TOOL.EXE", name("TOOL    EXE"));
  EXPECT_EQ("BIN", name("BIN        "));
  // Only trailing blanks end a field; what a FAT entry may hold besides is kept as it is.
  EXPECT_EQ("A B.C D", name("A B     C D"));
  // The extension field is "  X": its leading blanks stay, as only trailing ones are dropped.
  EXPECT_EQ("ABCDEFGH.  X", name("ABCDEFGH  X"));
  EXPECT_EQ(std::string("\0A\xE5", 3) + ".E", name(std::string("\0A\xE5     E  ", 11)));
  EXPECT_EQ(".TXT", name("        TXT"));
  EXPECT_EQ("", name("           "));
  EXPECT_TRUE(Matches(pattern("???????????"), TemplateOfName("README")));
  EXPECT_TRUE(Matches(pattern("???????????"), TemplateOfName(".")));
  // A blank in the pattern matches only a blank, so the B in the extension fails here, whereas a
  // question mark also matches the padding after a short name.
  EXPECT_FALSE(Matches(pattern("????????   "), TemplateOfName("A.B")));
  EXPECT_TRUE(Matches(pattern("A???????   "), TemplateOfName("A")));
}

TEST(NameTemplateTest, SplitsPaths) {
  // Drives count from 0 for A, so "c:" gives 2. Both slashes separate, and the trailing one adds
  // no empty component.
  SplitPath p = SplitDosPath("c:\\UTIL/BIN\\");
  EXPECT_EQ(2, p.drive);
  EXPECT_TRUE(p.absolute);
  EXPECT_EQ((std::vector<std::string>{"UTIL", "BIN"}), p.components);

  p = SplitDosPath("..\\X");
  EXPECT_EQ(-1, p.drive);
  EXPECT_FALSE(p.absolute);
  EXPECT_EQ((std::vector<std::string>{"..", "X"}), p.components);

  // A doubled separator inside a path does leave an empty component, so callers can tell it from a
  // single one.
  EXPECT_EQ((std::vector<std::string>{"A", "", "B"}), SplitDosPath("A\\\\B").components);
  EXPECT_TRUE(SplitDosPath("D:").components.empty());
  // A digit before the colon is no drive letter, so the result is -1, as for a path without a
  // drive.
  EXPECT_EQ(-1, SplitDosPath("1:X").drive);
}

}  // namespace
}  // namespace pc

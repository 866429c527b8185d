// Name templates and path splitting of the DOS kernel.
#include "pc/kernel/dos_name.h"

#include <gtest/gtest.h>

namespace pc::dos_name {
namespace {

TEST(DosNameTest, MakesTemplates) {
  struct Case {
    std::string component;
    bool wildcards;
    std::string expected;  // "" = refused
  };
  // A template is 11 bytes: eight for the name and three for the extension, padded with spaces, so
  // LONGFILENAME.TEXT is cut to LONGFILE and TEX. A star fills the rest of its own field with
  // question marks: A*.T? becomes A and seven of them, then T, ? and a space.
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
      {"", false, ""},
      {".TXT", false, ""},
      {"A.B.C", false, ""},
      {"A+B", false, ""},
      {"A\x01", false, ""},
      {"\x82T\xE9", false, "\x82T\xE9        "},  // bytes above 7Fh are names too
  };
  for (const Case& c : cases) {
    std::string out;
    bool ok = MakeTemplate(c.component, c.wildcards, out);
    // An accepted template is never empty, so the empty string can stand for a refusal.
    EXPECT_EQ(!c.expected.empty(), ok) << c.component;
    if (ok) {
      EXPECT_EQ(c.expected, out) << c.component;
    }
  }
}

TEST(DosNameTest, EntryTemplatesAndMatching) {
  EXPECT_EQ("..         ", TemplateOf(".."));
  EXPECT_EQ("TOOL    EXE", TemplateOf("TOOL.EXE"));
  EXPECT_EQ("TOOL.EXE", NameOf("TOOL    EXE"));
  EXPECT_EQ("BIN", NameOf("BIN        "));
  EXPECT_TRUE(Matches("???????????", TemplateOf("README")));
  EXPECT_TRUE(Matches("???????????", TemplateOf(".")));
  // A question mark also matches a padding space, but a space in the template matches only a
  // space, so the extension B is refused here.
  EXPECT_FALSE(Matches("????????   ", TemplateOf("A.B")));
  EXPECT_TRUE(Matches("A???????   ", TemplateOf("A")));
}

TEST(DosNameTest, SplitsPaths) {
  // Drives count from 0 for A, in either case. Both slashes separate, and a trailing one adds no
  // component.
  SplitPath p = Split("c:\\UTIL/BIN\\");
  EXPECT_EQ(2, p.drive);
  EXPECT_TRUE(p.absolute);
  EXPECT_EQ((std::vector<std::string>{"UTIL", "BIN"}), p.components);

  p = Split("..\\X");
  EXPECT_EQ(-1, p.drive);
  EXPECT_FALSE(p.absolute);
  EXPECT_EQ((std::vector<std::string>{"..", "X"}), p.components);

  // Unlike a trailing separator, a doubled one inside the path leaves an empty component.
  EXPECT_EQ((std::vector<std::string>{"A", "", "B"}), Split("A\\\\B").components);
  EXPECT_TRUE(Split("D:").components.empty());
  EXPECT_EQ(-1, Split("1:X").drive);
}

}  // namespace
}  // namespace pc::dos_name

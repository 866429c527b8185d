// Key scripts: characters as themselves, named keys as DOS key reads, bad names refused.
#include "app/key_script.h"

#include <gtest/gtest.h>

namespace app {
namespace {

std::string Ext(char scan) {
  return std::string(1, '\0') + scan;
}

TEST(KeyScriptTest, KeysAndNames) {
  struct Case {
    std::string script;
    std::vector<std::string> keys;
  } cases[] = {
      {"", {}},
      {"mq", {"m", "q"}},
      {"<up><down><left><right>", {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
      {"<home><end><pgup><pgdn><ins><del>",
       {Ext(0x47), Ext(0x4F), Ext(0x49), Ext(0x51), Ext(0x52), Ext(0x53)}},
      {"<f1><f9><f10>", {Ext(0x3B), Ext(0x43), Ext(0x44)}},
      {"<esc><enter><tab><bs><lt>", {"\x1B", "\r", "\t", "\b", "<"}},
      {"<F1><Enter>", {Ext(0x3B), "\r"}},
      {"a>b", {"a", ">", "b"}},
      {" ", {" "}},
      {"\xC3\xA9", {"\x82"}},      // é is 82h in code page 437
      {"\xE2\x98\xBA", {"\x01"}},  // ☺ is 01h
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(c.script, &keys, &error)) << c.script << ": " << error;
    EXPECT_EQ(c.keys, keys) << c.script;
  }
}

TEST(KeyScriptTest, BadScripts) {
  for (const char* script :
       {"<f0>", "<f11>", "<f01>", "<up", "<>", "x<", "<space>",
        "\xE4\xB8\xAD" /* a character code page 437 lacks */, "\xC3" /* cut-off UTF-8 */}) {
    std::vector<std::string> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, &keys, &error)) << script;
    EXPECT_FALSE(error.empty()) << script;
  }
}

}  // namespace
}  // namespace app

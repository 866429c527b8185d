// The console font files: compressed and plain files, damaged ones, and the one-line messages
// of a font that is missing or unusable.
#include "app/font_files.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/render/psf_font.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;

// ReadFontFile hands back a file's bytes without judging them: 5000 letters x are no font, yet
// they come back unchanged. Judging the format is left to PsfFont::Parse, which the installed font
// goes through here.
TEST(FontFilesTest, ReadsTheInstalledFontAndPlainFiles) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadFontFile(CellFontPaths(8).front(), &bytes, &error)) << error;
  auto font = PsfFont::Parse(bytes, &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(8, font->width());
  EXPECT_EQ(8, font->height());
  // GlyphFor takes a Unicode code point, and a result of zero or more counts as a glyph found.
  EXPECT_GE(font->GlyphFor(0x263A), 0);
  EXPECT_GE(font->GlyphFor(0x2302), 0);

  testing_support::TempDir dir;
  const std::string plain(5000, 'x');
  std::vector<uint8_t> read;
  ASSERT_TRUE(ReadFontFile(dir.File("plain.psf", plain).string(), &read, &error)) << error;
  EXPECT_EQ(plain, std::string(read.begin(), read.end()));
}

TEST(FontFilesTest, DamagedCompressedFilesAreRefused) {
  testing_support::TempDir dir;
  std::string content;
  // The digits of 600 multiples of 7919 (0, 7919, 15838 and so on) make 4055 characters, varied
  // enough to leave a compressed stream long enough to damage in the middle.
  for (int i = 0; i < 600; ++i) content += std::to_string(i * 7919);
  const std::string gz = (dir.path() / "font.psf.gz").string();
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  ASSERT_EQ(static_cast<int>(content.size()), gzwrite(out, content.data(), content.size()));
  // Closing flushes the rest of the stream and writes the gzip trailer, so it has to succeed
  // before the file is read back.
  ASSERT_EQ(Z_OK, gzclose(out));
  std::vector<uint8_t> read;
  std::string error;
  // The intact file is read first, so the refusals further down come from the damage and not from
  // the way the file was made.
  ASSERT_TRUE(ReadFontFile(gz, &read, &error)) << error;
  EXPECT_EQ(content, std::string(read.begin(), read.end()));

  std::ifstream in(gz, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The loop bound and the substr calls below subtract 8 from the size; this keeps them from
  // wrapping round.
  ASSERT_GT(bytes.size(), 40u);
  std::string corrupt = bytes;
  // Spares the 10-byte gzip header and the 8-byte trailer, so the file still looks like gzip and
  // the fault lies in the compressed data. XOR with a nonzero value changes every byte it touches.
  for (size_t i = 12; i < corrupt.size() - 8; ++i) corrupt[i] ^= 0x5A;
  // The first case loses its second half, trailer included. The second keeps its compressed data
  // whole and zeroes the checksum and length behind it, so it is refused only if the trailer is
  // compared with the unpacked data.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut.psf.gz", bytes.substr(0, bytes.size() / 2)},
      {"crc.psf.gz", bytes.substr(0, bytes.size() - 8) + std::string(8, '\0')},
      {"corrupt.psf.gz", corrupt},
  };
  for (const auto& c : cases) {
    auto path = dir.File(c.name, c.content);
    EXPECT_FALSE(ReadFontFile(path.string(), &read, &error)) << c.name;
    EXPECT_EQ(std::string::npos, error.find('\n')) << c.name;
  }
  EXPECT_FALSE(ReadFontFile((dir.path() / "missing.psf").string(), &read, &error));
}

TEST(FontFilesTest, UnusableFontsGiveOneLineNamingThePackage) {
  testing_support::TempDir dir;
  const std::string installed = CellFontPaths(8).front();
  std::string font, packed;
  ASSERT_EQ(0, RunCommand("gzip -dc " + ShellQuote(installed), &font));
  // Keeps the header bytes changed below and the cut at 2000 bytes well inside the font.
  ASSERT_GT(font.size(), 4100u);
  ASSERT_EQ(0, RunCommand("cat " + ShellQuote(installed), &packed));

  std::string error;
  // The unpacked font loads unchanged from a path of its own, which makes it a sound base for the
  // variants below.
  EXPECT_TRUE(LoadCellFont(8, &error, dir.File("plain.psf", font).string())) << error;

  // Each variant starts from a fresh copy and changes one header byte, so the length stays right
  // and that byte alone is the reason for the refusal.
  std::string tall = font;
  tall[3] = 4;  // 8x4 glyphs
  std::string no_table = font;
  no_table[2] = 0x01;
  std::string bad_magic = font;
  bad_magic[0] = 0x00;
  const struct {
    const char* name;
    std::string content;
    // Rows that give two values get height 8. The last row asks for 16 with the very font that
    // loaded above, so the height alone is wrong there.
    int height = 8;
  } cases[] = {
      {"empty.psf", ""},
      {"magic.psf", bad_magic},
      {"glyphs.psf", font.substr(0, 2000)},
      {"table.psf", font.substr(0, font.size() - 3)},
      {"notable.psf", no_table},
      {"tall.psf", tall},
      {"cut.psf.gz", packed.substr(0, packed.size() / 2)},
      {"height.psf", font, 16},  // an 8-line font where 16 lines are wanted
  };
  for (const auto& c : cases) {
    const auto path = dir.File(c.name, c.content);
    EXPECT_FALSE(LoadCellFont(c.height, &error, path.string())) << c.name;
    EXPECT_NE(std::string::npos, error.find("console-setup-linux")) << c.name << ": " << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << c.name;
  }
  EXPECT_FALSE(LoadCellFont(8, &error, (dir.path() / "missing.psf.gz").string()));
  EXPECT_NE(std::string::npos, error.find("console-setup-linux")) << error;
}

}  // namespace
}  // namespace app

// How the terminal display looks where the terminal or the machine limits it: outside a
// UTF-8 locale, with NO_COLOR, on a monochrome adapter, and on a terminal that cannot move
// its cursor. Byte-level checks run on a pty of the test's own; screen checks in tmux.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/small_tree.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::CaptureLine;
using testing_support::MakeSmallTree;
using testing_support::PtySession;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::Tmux;

// The parameters of every SGR sequence (ESC [ ... m) in `bytes`.
std::vector<std::string> SgrParameters(const std::string& bytes) {
  std::vector<std::string> found;
  static const std::regex kSgr("\033\\[([0-9;:]*)m");
  for (std::sregex_iterator at(bytes.begin(), bytes.end(), kSgr), end; at != end; ++at) {
    found.push_back((*at)[1]);
  }
  return found;
}

// The lines of a `capture-pane -e` capture with only the characters drawn from the terminal's
// line-drawing set (between SO and SI) kept; any other character shows as ".", blanks as blanks.
std::vector<std::string> LineDrawingOf(const std::string& escaped) {
  std::vector<std::string> lines(1);
  bool line_drawing = false;
  for (size_t at = 0; at < escaped.size(); ++at) {
    char c = escaped[at];
    if (c == '\033') {
      at = escaped.find_first_of("ABCDHJKm", at);  // the end of the escape sequence
      if (at == std::string::npos) break;
    } else if (c == '\x0e' || c == '\x0f') {
      line_drawing = c == '\x0e';
    } else if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += line_drawing || c == ' ' ? c : '.';
    }
  }
  return lines;
}

// Whether an SGR parameter list sets a colour: 30-49 (38 and 48 with their extended forms),
// 90-97, 100-107.
bool SetsColour(const std::string& parameters) {
  static const std::regex kColour("(^|;)(3[0-9]|4[0-9]|9[0-7]|10[0-7])($|;|:)");
  return std::regex_search(parameters, kColour);
}

TEST(TerminalLooksTest, OutsideUtf8LinesAreLineDrawingAndBlocksAreColouredBlanks) {
  TempDir dir;
  std::string tree = MakeSmallTree(dir);
  // The bytes first: nothing but ASCII, the boxes in the line-drawing set.
  {
    PtySession pty({DIRSURVEY_BINARY, tree}, {"TERM=xterm-256color", "LANG=C", "LC_ALL=C"});
    ASSERT_TRUE(pty.WaitForOutput("(done)")) << pty.output();
    pty.Type("q");
    EXPECT_EQ(0, pty.Wait());
    const std::string& bytes = pty.output();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(std::string::npos, bytes.find("\033(0")) << bytes;     // the line-drawing set
    EXPECT_NE(std::string::npos, bytes.find("48;5;240m")) << bytes;  // blocks: a dark grey field
  }
  // The screen: no "?" or "#" stands for a character; the lines and boxes are ACS characters
  // (tmux shows them between SO and SI with -e), the full blocks blanks in the blocks' dark
  // grey, also where the line-drawing set has no block (xterm's).
  struct Case {
    const char* term;
    char arrow;  // the prompt's arrow: ACS_RARROW, or ">" where the set has none
  } cases[] = {{"tmux-256color", '+'}, {"xterm-256color", '.'}};
  for (auto [term, arrow] : cases) {
    SCOPED_TRACE(term);
    Tmux tmux(
        "LANG=C LC_ALL=C " + ShellQuote(DIRSURVEY_BINARY) + " " + ShellQuote(tree) + "; sleep 60",
        80, 50, term);
    std::string screen = tmux.WaitUntil([](const std::string& capture) {
      return CaptureLine(capture, 48).find("(done)") != std::string::npos &&
             CaptureLine(capture, 49).find("qj") != std::string::npos;
    });
    EXPECT_EQ(std::string::npos, screen.find('?')) << screen;
    EXPECT_EQ(std::string::npos, screen.find('#')) << screen;
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80;
    })) << screen;
    std::string escaped = tmux.Capture(true);
    std::vector<std::string> drawing = LineDrawingOf(escaped);
    ASSERT_GE(drawing.size(), 49u);
    for (std::string& line : drawing) line.erase(line.find_last_not_of(' ') + 1);
    // (Blanks at the end of a line left out: tmux leaves some out itself.)
    EXPECT_EQ("", drawing[0]);
    EXPECT_EQ("       .........          .....   .....", drawing[2]);
    EXPECT_EQ("   " + std::string(38, 'q'), drawing[3]);
    EXPECT_EQ("   l" + std::string(36, 'q') + "k", drawing[46]);
    EXPECT_EQ(std::string("   x  qqqqq") + arrow + "     ......  ..   ......    x", drawing[47]);
    // Dark grey 555555h is entry 240 of the 256-colour palette: the blocks' background.
    // (with xterm's, ncurses clears those rows, which the capture then leaves out)
    if (arrow == '+') {
      EXPECT_EQ(0u, CaptureLine(escaped, 1).find("\033[38;5;240m\033[48;5;240m"))
          << testing::PrintToString(CaptureLine(escaped, 1));
    }
  }
}

TEST(TerminalLooksTest, NoColourMeansNoColourEscapeAtAll) {
  struct Case {
    const char* setting;
    bool colour;
  } cases[] = {{"NO_COLOR=1", false}, {"NO_COLOR=", true}};
  for (const Case& c : cases) {
    TempDir dir;
    PtySession pty({DIRSURVEY_BINARY, MakeSmallTree(dir)}, {"TERM=xterm-256color", c.setting});
    ASSERT_TRUE(pty.WaitForOutput("(done)")) << pty.output();
    pty.Type("q");
    EXPECT_EQ(0, pty.Wait());
    std::vector<std::string> sgr = SgrParameters(pty.output());
    EXPECT_EQ(c.colour, std::any_of(sgr.begin(), sgr.end(), SetsColour)) << c.setting;
    if (!c.colour) {
      // Still as a monochrome monitor: bright and blinking text.
      EXPECT_TRUE(std::any_of(sgr.begin(), sgr.end(), [](const std::string& p) {
        return std::regex_search(p, std::regex("(^|;)1($|;)"));
      }));
      EXPECT_TRUE(std::any_of(sgr.begin(), sgr.end(), [](const std::string& p) {
        return std::regex_search(p, std::regex("(^|;)5($|;)"));
      }));
      EXPECT_EQ(std::string::npos, pty.output().find("\033]4;")) << "a palette change";
    }
  }
}

// A monochrome adapter's screen shows as a monochrome monitor shows it: bright, blinking,
// underlined or reversed cells, black for the invisible attributes, and no colour.
TEST(TerminalLooksTest, MonochromeAdaptersLookLikeAMonochromeMonitor) {
  TempDir dir;
  std::string tree = MakeSmallTree(dir);
  {
    Tmux tmux(ShellQuote(DIRSURVEY_BINARY) + " --adapter mda " + ShellQuote(tree) + "; sleep 60",
              80, 25);
    std::string row = CaptureLine(tmux.WaitFor("THIS PROGRAM", true), 10);
    std::string codes = row.substr(0, row.find("THIS"));
    EXPECT_NE(std::string::npos, codes.find('1')) << codes;  // bright (attribute 8Ch)
    EXPECT_NE(std::string::npos, codes.find('5')) << codes;  // and blinking
    EXPECT_EQ(std::string::npos, tmux.Capture(true).find("38;5;")) << tmux.Capture(true);
  }
  // A VGA in monochrome mode shows the 25 rows of its mode, though the listing writes 50.
  Tmux tmux(ShellQuote(DIRSURVEY_BINARY) + " --adapter vga-mono " + ShellQuote(tree) + "; sleep 60",
            80, 25);
  std::string screen = tmux.WaitForLine(5, "C:\\");
  EXPECT_EQ("", CaptureLine(screen, 1));  // the frame's dark grey blocks are invisible (08h)
  EXPECT_EQ(0u, CaptureLine(screen, 3).find("       DIRECTORY          FILES   BYTES")) << screen;
  EXPECT_EQ(std::string::npos, screen.find("Rows ")) << screen;
  std::string escaped = tmux.Capture(true);
  EXPECT_EQ(std::string::npos, escaped.find("38;5;")) << escaped;
  EXPECT_NE(std::string::npos, CaptureLine(escaped, 5).find("\033[1m C:\\")) << escaped;
}

TEST(TerminalLooksTest, TerminalThatCannotMoveItsCursorIsRefusedInOneLine) {
  struct Case {
    const char* term;
    std::string line;
  } cases[] = {
      {"TERM=dumb",
       "dirsurvey: terminal 'dumb' cannot move its cursor; use --window or --headless"},
      {"TERM=no-such-terminal",
       "dirsurvey: cannot use the terminal 'no-such-terminal'; use --window or --headless"},
      {"TERM", "dirsurvey: TERM is not set; use --window or --headless"},
      {"TERM=", "dirsurvey: TERM is not set; use --window or --headless"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PtySession pty({DIRSURVEY_BINARY, dir.path().string()}, {c.term});
    EXPECT_EQ(2, pty.Wait()) << c.term;
    EXPECT_EQ(c.line + "\r\n", pty.output()) << c.term;  // nothing drawn
  }
}

}  // namespace

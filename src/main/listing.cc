// The directory listing pages: the paged table, the page prompt and the final prompt with
// their keys. The listing starts again from page 1 on `m` at the final prompt: a loop, so
// that no key press ever costs stack.
#include <string>

#include "main/analyser.h"
#include "main/screen_layout.h"
#include "screen/numeric_mask.h"

namespace main_program {
namespace {

constexpr int16_t kFirstTableRow = 5;
constexpr int16_t kFillBlank = 32;

// The table's columns and their attributes: the label in the colour of its depth, the counts,
// and the cell that closes each line.
constexpr int16_t kLabelColumn = 4;
constexpr int16_t kFilesColumn = 26;
constexpr int16_t kBytesColumn = 30;
constexpr int16_t kLineEndColumn = 41;
constexpr int16_t kTopLabelAttribute = 79;     // white on red
constexpr int16_t kSecondLabelAttribute = 78;  // yellow on red: a label indented once
constexpr int16_t kDeepLabelAttribute = 74;    // light green on red: indented twice or more
constexpr int16_t kCountAttribute = 75;        // light cyan on red
constexpr int16_t kLineEndAttribute = 68;      // red on red

// The prompt box under the table, and its arrow.
constexpr int16_t kPromptTopRow = 47;
constexpr int16_t kPromptColumn = 4;
constexpr int16_t kArrowRow = 48;
constexpr int16_t kArrowColumn = 6;

constexpr char kHorizontal = '\xC4';
const std::string kHeader1(38, ' ');
const std::string kHeader2 = "    DIRECTORY          FILES   BYTES  ";
const std::string kHeader3(38, kHorizontal);

// The prompt box: 38 characters a row.
const std::string kPromptTop = "\xC9" + std::string(36, '\xCD') + "\xBB";
const std::string kPromptDone =
    "\xBA"
    "             (done)  or   q=quit    "
    "\xBA";
const std::string kPromptMore =
    "\xBA"
    "             m=more  or   q=quit    "
    "\xBA";
const std::string kPromptBottom = "\xC8" + std::string(36, '\xCD') + "\xBC";
const std::string kArrow = " " + std::string(5, '\xCD') +
                           "\x10"
                           " ";
const std::string kCursorBlock = "\xDB";
const std::string kEmpty;

constexpr int16_t kPromptAttribute = 13;  // light magenta on black
constexpr int16_t kArrowAttribute = 140;  // blinking light red on black

// The block that each prompt writes into the top left cell.
constexpr int16_t kCursorBlockRow = 1;
constexpr int16_t kCursorBlockColumn = 1;
constexpr int16_t kCursorBlockAttribute = 8;  // dark grey on black

}  // namespace

void Analyser::ShowListing() {
  for (;;) {
    endReached_ = false;
    nextIndex_ = 0;
    pageEnd_ = kEntriesPerPage;  // page 1 shows the indices 0 to 38
    bool finalPromptShown = false;
    for (int page = 1; page <= run_.pageCount; ++page) {
      DrawPage();
      if (!endReached_) {
        ShowSpaceAnalysis();
        ShowAveragesAndStatistics();
        PagePrompt();
        tableRow_ = kFirstTableRow;
        pageEnd_ += kEntriesPerPage;
      } else {
        FinalPrompt();
        finalPromptShown = true;
        break;
      }
    }
    if (!finalPromptShown) FinalPrompt();
    // `m` at the final prompt: the listing begins again at page 1.
  }
}

void Analyser::DrawPage() {
  DrawBox(writer_, kTableBox);
  const Area& table = kTableBox.area;
  writer_.PrintAt(kHeader1, 0, table.top, table.left, kTableBox.attribute);
  writer_.PrintAt(kHeader2, 0, table.top + 1, table.left, kTableBox.attribute);
  writer_.PrintAt(kHeader3, 0, table.top + 2, table.left, kTableBox.attribute);
  // The line of index nextIndex_, until the page's last index is shown.
  while (nextIndex_ <= pageEnd_) WriteTableLine();
}

void Analyser::WriteTableLine() {
  const int index = nextIndex_;
  // Indices past the table (an eighth page) are lines without texts, like unused entries.
  bool inTable = index < static_cast<int>(survey::kTableSize);
  const std::string& label = inTable ? run_.label[index] : kEmpty;
  const std::string& filesText = inTable ? run_.filesText[index] : kEmpty;
  const std::string& bytesText = inTable ? run_.bytesText[index] : kEmpty;

  int16_t attribute = kTopLabelAttribute;
  if (label.compare(0, 3, "   ") == 0) attribute = kSecondLabelAttribute;
  if (label.compare(0, 6, "      ") == 0) attribute = kDeepLabelAttribute;
  if (index == run_.entryCount + 1) endReached_ = true;

  writer_.PrintAt(label, 0, tableRow_, kLabelColumn, attribute);
  screen::PrintUsingAt(writer_, 0, tableRow_, kFilesColumn, kCountAttribute, kFillBlank, filesText,
                       "####", run_.errorCode);
  screen::PrintUsingAt(writer_, 0, tableRow_, kBytesColumn, kCountAttribute, kFillBlank, bytesText,
                       "###,###,###", run_.errorCode);
  writer_.PrintAt(" ", 0, tableRow_, kLineEndColumn, kLineEndAttribute);
  ++tableRow_;
  ++nextIndex_;
}

void Analyser::DrawPrompt() {
  if (run_.pageCount == 1) {
    promptLine_ = kPromptDone;
  } else if (run_.pageCount > 1) {
    promptLine_ = kPromptMore;
  }
  writer_.PrintAt(kPromptTop, 0, kPromptTopRow, kPromptColumn, kPromptAttribute);
  writer_.PrintAt(promptLine_, 0, kPromptTopRow + 1, kPromptColumn, kPromptAttribute);
  writer_.PrintAt(kPromptBottom, 0, kPromptTopRow + 2, kPromptColumn, kPromptAttribute);
  DrawArrow();
  keyText_.clear();
  writer_.PrintAt(kCursorBlock, 0, kCursorBlockRow, kCursorBlockColumn, kCursorBlockAttribute);
}

void Analyser::DrawArrow() {
  writer_.PrintAt(kArrow, 0, kArrowRow, kArrowColumn, kArrowAttribute);
}

void Analyser::PagePrompt() {
  DrawPrompt();
  AwaitMore();
}

void Analyser::FinalPrompt() {
  DrawPrompt();
  AwaitMore();
  tableRow_ = kFirstTableRow;
}

void Analyser::AwaitMore() {
  for (;;) {
    keyText_ = WaitForKey();
    if (keyText_ == "q") LeaveProgram();
    if (keyText_ == "m") return;
    platform_.Bell();
  }
}

}  // namespace main_program

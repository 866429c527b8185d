// The run of the analyser: adapter check, drive check, please-wait screen, disk space, tree,
// scan, and the listing, in that order; LeaveProgram is the one normal way out.
#include "main/analyser.h"

#include <cmath>

#include "dos/dir_op.h"
#include "dos/disk_info.h"
#include "main/screen_layout.h"
#include "screen/text_rows.h"
#include "screen/video_info.h"

namespace main_program {
namespace {

constexpr char kVgaMessage[] = "THIS PROGRAM REQUIRES A VGA CARD !!!!";
constexpr char kDriveMessage[] = "THIS PROGRAM ONLY WORKS WITH DRIVE C: !!!!";
constexpr int16_t kMessageAttribute = 140;  // blinking light red on black
constexpr char kFullBlock = '\xDB';

// Single-precision percentage of `part` in `whole`; 0 when there is no whole to divide by.
float Percent(int32_t part, int32_t whole) {
  if (whole == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

}  // namespace

Analyser::Analyser(pc::Platform& platform, std::optional<SurveyResult>* result)
    : platform_(platform),
      library_(platform),
      writer_(platform),
      renderer_(platform),
      survey_(library_, run_),
      result_(result) {}

void Analyser::Run() {
  // Adapter check.
  int16_t mode = 0, columns = 0, rows = 0, memory = 0;
  screen::VideoInfo(platform_, mode, columns, rows, memory, adapterFlags_);
  if (adapterFlags_ != 32 && adapterFlags_ != 144 && adapterFlags_ != 146) {
    RefuseToRun(kVgaMessage, 12);
  }

  // Initial values: the work buffers; the DirectoryTable starts zeroed and empty.
  currentDirectory_.assign(65, ' ');
  dirOpPath_.assign(65, ' ');

  // Drive check.
  driveNumber_ = 0;
  dos::DirOp(library_, dos::dir_op::kChangeDirectory, driveNumber_, dirOpPath_, run_.errorCode);
  if (driveNumber_ != 3) RefuseToRun(kDriveMessage, 10);

  // Drive texts.
  survey_.SetDriveTexts();
  dirOpPath_ = run_.rootPath;

  ShowPleaseWait();
  ComputeDiskFigures();
  survey_.CollectDirectoryTree();
  survey_.BuildTableTexts();
  ComputePageCount();
  survey_.ScanAllDirectories();
  if (result_ != nullptr) *result_ = SurveyResultOf(run_);
  EraseMessage();
  ShowListing();
}

void Analyser::RefuseToRun(const std::string& message, int16_t column) {
  platform_.ClearScreen();
  writer_.PrintAt(message, 0, 10, column, kMessageAttribute);
  WaitForKey();
  platform_.ClearScreen();
  platform_.End(0);
}

std::string Analyser::WaitForKey() {
  std::string key;
  while (key.empty()) key = platform_.ReadKey();
  return key;
}

void Analyser::ShowPleaseWait() {
  screen::SetTextRows(platform_, 50);
  screen::ShowPleaseWaitScreen(renderer_, 0, 0);
}

void Analyser::ComputeDiskFigures() {
  dos::DiskInfo(library_, driveNumber_, currentDirectory_, run_.freeBytes, run_.totalBytes,
                run_.errorCode);
  run_.usedBytes = static_cast<int32_t>(static_cast<uint32_t>(run_.totalBytes) -
                                        static_cast<uint32_t>(run_.freeBytes));
  run_.freePercent = Percent(run_.freeBytes, run_.totalBytes);
  run_.usedPercent = Percent(run_.usedBytes, run_.totalBytes);
}

void Analyser::ComputePageCount() {
  // 1 page for up to 38 indices after the root, one more for every further 38. A tree of
  // the root alone still gets its page, and 267 to 270 indices get an eighth.
  int last = run_.entryCount - 1;
  run_.pageCount = last <= 0 ? 1 : static_cast<int16_t>((last - 1) / kEntriesPerPage + 1);
}

void Analyser::EraseMessage() {
  const std::string blocks(kMessageArea.width, kFullBlock);
  for (int16_t row = kMessageArea.top; row <= kMessageArea.bottom; ++row) {
    writer_.PrintAt(blocks, 0, row, kMessageArea.left, kMessageBackground);
  }
}

void Analyser::LeaveProgram() {
  screen::ClearToEnd(platform_);
  screen::SetTextRows(platform_, 25);
  platform_.SetColours(7, 0);
  platform_.ClearScreen();
  platform_.End(0);
}

}  // namespace main_program

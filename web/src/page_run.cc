// The browser edition's run: the options the page chose, drive C: from the picked image or
// folder, the machine and the analyser, and the report once the run has ended by `q`.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/render/cell_font.h"
#include "app/render/screen_renderer.h"
#include "app/report/json_report.h"
#include "app/report/survey_report.h"
#include "app/report/text_report.h"
#include "app/source/disk_format.h"
#include "listed_folder_drive.h"
#include "main/analyser.h"
#include "page_display.h"
#include "page_messages.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/machine.h"
#include "pc/printable_text.h"
#include "picked_file_disk.h"

namespace web {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The page's folder listing: one entry a line, "d" or "f", size, modification time in seconds
// and the path, separated by tabs (the path last, so that it may hold tabs itself).
std::vector<ListedEntry> ParseListing(const std::string& text) {
  std::vector<ListedEntry> entries;
  for (const std::string& line : Lines(text)) {
    ListedEntry& entry = entries.emplace_back();
    const size_t size_at = line.find('\t');
    const size_t time_at = line.find('\t', size_at + 1);
    const size_t path_at = line.find('\t', time_at + 1);
    if (path_at == std::string::npos) {
      entries.pop_back();
      continue;
    }
    entry.directory = line[0] == 'd';
    entry.size = std::stoull(line.substr(size_at + 1, time_at - size_at - 1));
    entry.modified = std::stoll(line.substr(time_at + 1, path_at - time_at - 1));
    entry.path = line.substr(path_at + 1);
  }
  return entries;
}

// What the picked image holds, as the command line mounts a raw image: a FAT volume (bare or
// behind a partition table), with the same reasons when it holds none. The page decompresses
// gzip itself; the other containers and CD-ROM images are not read here.
std::unique_ptr<pc::Drive> OpenPickedImage(uint64_t size, bool remote, std::string* error) {
  auto disk = std::make_unique<PickedFileDisk>(size);
  const app::Detected detected = app::DetectFormat(*disk);
  if (app::FamilyOf(detected.format) != app::FormatFamily::kRaw) {
    *error = std::string(app::FormatName(detected.format)) +
             " images are not read in the browser: use the command line";
    return nullptr;
  }
  std::unique_ptr<pc::Drive> drive = pc::OpenFatImage(std::move(disk), {remote}, error);
  if (drive == nullptr && *error == "no FAT volume found") {
    *error = !detected.what.empty()
                 ? detected.what + ", not a disk image"
                 : "no disk image found: neither a FAT volume, nor a CD-ROM image, nor a "
                   "container that is read";
  }
  return drive;
}

// Drive C: as the options say: the picked image of `image_size` bytes, or the listed folder.
std::unique_ptr<pc::Drive> OpenDriveC(const app::Options& options, const std::string* listing,
                                      uint64_t image_size, std::string* error) {
  std::string reason;
  std::unique_ptr<pc::Drive> drive =
      listing != nullptr ? OpenListedFolder(ParseListing(*listing), {options.remote}, &reason)
                         : OpenPickedImage(image_size, options.remote, &reason);
  if (drive) return drive;
  const std::string shown = pc::PrintableText(options.source);
  *error = reason.find(shown) == std::string::npos ? shown + ": " + reason : reason;
  return nullptr;
}

int Fail(const std::string& message) {
  PostToPage("error", "dirsurvey: " + message);
  return 2;
}

// One run: what it was started with and what it has made, kept on the heap, since the stack of
// the run is left behind when the program ends (see dirsurvey_run).
struct PageRun {
  app::Options options;
  bool folder = false;
  std::unique_ptr<app::ScreenRenderer> renderer;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<PageDisplay> display;
  std::optional<main_program::SurveyResult> result;
};
PageRun* the_run = nullptr;

// The renderer with the page's fonts: `fonts` holds the PSF bytes of each height of
// ScreenRenderer::kFontHeights in turn, `sizes` their lengths.
std::unique_ptr<app::ScreenRenderer> MakeRenderer(app::Phosphor phosphor, const uint8_t* fonts,
                                                  const int* sizes, std::string* error) {
  std::vector<app::CellFont> cells;
  size_t at = 0;
  for (int height : app::ScreenRenderer::kFontHeights) {
    const size_t size = static_cast<size_t>(sizes[cells.size()]);
    std::string reason;
    std::optional<app::CellFont> font = app::CellFont::FromPsf(height, {fonts + at, size}, &reason);
    if (!font) {
      *error = "cannot use the page's font Uni2-VGA" + std::to_string(height) + ": " + reason;
      return nullptr;
    }
    cells.push_back(std::move(*font));
    at += size;
  }
  return std::make_unique<app::ScreenRenderer>(phosphor, std::move(cells));
}

int Start(const std::string& arguments, const std::string* listing, uint64_t image_size,
          const uint8_t* fonts, const int* font_sizes) {
  PageRun& run = *(the_run = new PageRun);
  std::string error;
  if (!app::ParseOptions(Lines(arguments), &run.options, &error)) return Fail(error);
  run.folder = listing != nullptr;
  run.renderer = MakeRenderer(run.options.phosphor, fonts, font_sizes, &error);
  if (!run.renderer) return Fail(error);
  std::unique_ptr<pc::Drive> drive_c = OpenDriveC(run.options, listing, image_size, &error);
  if (!drive_c) return Fail(error);

  pc::MachineConfig config;
  config.adapter = run.options.adapter;
  config.dos_major = run.options.dos_major;
  config.dos_minor = run.options.dos_minor;
  run.machine = std::make_unique<pc::Machine>(config);
  run.machine->dos().Mount(pc::kDriveC, std::move(drive_c));
  run.machine->dos().SetCurrentDrive(run.options.start_drive);
  run.display = std::make_unique<PageDisplay>(*run.renderer);
  run.machine->set_frontend(run.display.get());
  return run.machine->Run(
      [&run](pc::Machine& pc) { main_program::RunProgramWithResult(pc, run.result); });
}

// After the program's end: the last screen, and the report as --report writes it, which only a
// run that ended by `q` with its survey done has; a survey that met read errors says so.
void Finish(int status) {
  PageRun& run = *the_run;
  run.display->Finished(*run.machine, status);
  if (status != 0 || !run.result) return;
  const app::ReportSource source{run.options.source,
                                 run.folder ? app::SourceKind::kFolder : app::SourceKind::kImage,
                                 "", run.options.dos_major, run.options.dos_minor};
  app::SurveyReport report = app::GatherReport(source, *run.result, run.machine->dos());
  if (!report.errors.empty()) {
    PostToPage("incomplete", "dirsurvey: " + app::IncompleteSurvey(report.errors.size()));
  }
  // The browser shows nothing of the disk a picked folder lies on; the figures that the
  // Emscripten runtime's statvfs makes up for any path must not stand in the report.
  report.host_space.reset();
  PostToPage("report-json", app::JsonReport(report));
  PostToPage("report-text", app::TextReport(report));
}

}  // namespace
}  // namespace web

/// Runs the analyser once: `arguments` are the command line's, one a line (the options and
/// the source's name); `listing` is the picked folder's listing, or null for the picked image
/// of `image_size` bytes, which worker.js reads for it; `fonts` the console fonts of 8, 14 and 16
/// lines (uncompressed PSF), one after the other, `font_sizes` their three lengths. Returns 2 when
/// the run cannot start (the page has heard why). The browser edition has no C++ exceptions (they
/// would cost more than half of its speed): the program's end is thrown to the JavaScript that
/// called this, past every frame of the run, and worker.js then calls dirsurvey_finish with the
/// exit code. The worker serves this one run and is then let go.
extern "C" EMSCRIPTEN_KEEPALIVE int dirsurvey_run(const char* arguments, const char* listing,
                                                  double image_size, const uint8_t* fonts,
                                                  const int* font_sizes) {
  const std::string listed = listing != nullptr ? listing : "";
  return web::Start(arguments, listing != nullptr ? &listed : nullptr,
                    static_cast<uint64_t>(image_size), fonts, font_sizes);
}

/// The rest of the run once the program has ended with `exit_code`.
extern "C" EMSCRIPTEN_KEEPALIVE void dirsurvey_finish(int exit_code) {
  web::Finish(exit_code);
}

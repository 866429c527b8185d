// The browser edition's run: the options the page chose, drive C: from the picked image or
// folder, the machine and the analyser, and the report once the run has ended by `q`.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/render/screen_renderer.h"
#include "app/report/json_report.h"
#include "app/report/survey_report.h"
#include "app/report/text_report.h"
#include "listed_folder_drive.h"
#include "main/analyser.h"
#include "page_display.h"
#include "page_messages.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/machine.h"
#include "pc/printable_text.h"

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

// Drive C: as the options say: the image file named by the source, or the listed folder.
std::unique_ptr<pc::Drive> OpenDriveC(const app::Options& options, const std::string* listing,
                                      std::string* error) {
  std::string reason;
  std::unique_ptr<pc::Drive> drive =
      listing != nullptr ? OpenListedFolder(ParseListing(*listing), {options.remote}, &reason)
                         : pc::OpenFatImage(options.source, {options.remote}, &reason);
  if (drive) return drive;
  const std::string shown = pc::PrintableText(options.source);
  *error = reason.find(shown) == std::string::npos ? shown + ": " + reason : reason;
  return nullptr;
}

int Fail(const std::string& message) {
  PostToPage("error", "dirsurvey: " + message);
  return 2;
}

int Run(const std::string& arguments, const std::string* listing) {
  app::Options options;
  std::string error;
  if (!app::ParseOptions(Lines(arguments), &options, &error)) return Fail(error);
  std::unique_ptr<app::ScreenRenderer> renderer =
      app::ScreenRenderer::Load(options.phosphor, &error);
  if (!renderer) return Fail(error);
  std::unique_ptr<pc::Drive> drive_c = OpenDriveC(options, listing, &error);
  if (!drive_c) return Fail(error);

  pc::MachineConfig config;
  config.adapter = options.adapter;
  config.dos_major = options.dos_major;
  config.dos_minor = options.dos_minor;
  pc::Machine machine(config);
  machine.dos().Mount(pc::kDriveC, std::move(drive_c));
  machine.dos().SetCurrentDrive(options.start_drive);

  std::optional<main_program::SurveyResult> result;
  PageDisplay display(*renderer);
  machine.set_frontend(&display);
  const int status =
      machine.Run([&result](pc::Machine& pc) { main_program::RunProgramWithResult(pc, result); });
  machine.set_frontend(nullptr);

  // As --report: only a run that ended by `q` with its survey complete has one.
  pc::Drive* drive = machine.dos().drive(pc::kDriveC);
  if (status == 0 && result && drive != nullptr) {
    const app::ReportSource source{
        options.source, listing != nullptr ? app::SourceKind::kFolder : app::SourceKind::kImage,
        options.dos_major, options.dos_minor};
    const app::SurveyReport report = app::GatherReport(source, *result, *drive);
    PostToPage("report-json", app::JsonReport(report));
    PostToPage("report-text", app::TextReport(report));
  }
  return status;
}

}  // namespace
}  // namespace web

/// Runs the analyser once: `arguments` are the command line's, one a line (the options and
/// the source's name); `listing` is the picked folder's listing, or null for an image file.
/// Returns the exit status; the page hears everything else through messages.
extern "C" EMSCRIPTEN_KEEPALIVE int dirsurvey_run(const char* arguments, const char* listing) {
  const std::string listed = listing != nullptr ? listing : "";
  return web::Run(arguments, listing != nullptr ? &listed : nullptr);
}

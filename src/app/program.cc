// The host run.
#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "app/display.h"
#include "app/exit_status.h"
#include "app/font_files.h"
#include "app/headless_display.h"
#include "app/options.h"
#include "app/report/report_file.h"
#include "app/report/run_report.h"
#include "app/snapshot_recorder.h"
#include "app/source_mount.h"
#include "app/terminal/terminal_display.h"
#include "app/usage_text.h"
#include "app/window/window_display.h"
#include "main/run_program.h"
#include "pc/machine.h"

namespace app {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "dirsurvey: %s\n", message.c_str());
  return kUsageError;
}

// What the report of a run must leave as it is; `held` the descriptors the drives opened.
ReportSurroundings ReportSurroundingsOf(const Options& options, std::vector<int> held) {
  ReportSurroundings around;
  around.sources.push_back(options.source);
  around.source_descriptors = std::move(held);
  if (options.second_source) around.sources.push_back(*options.second_source);
  for (const auto& folder : {options.snapshots_dir, options.png_dir}) {
    if (folder) around.snapshot_folders.push_back(*folder);
  }
  return around;
}

// Opens the sources of C: and D: (when given); false with a one-line `error`.
bool OpenDrives(const Options& options, Source* drive_c, Source* drive_d, std::string* error) {
  return OpenSource(
             options.source,
             SourceOptions{.writable = options.writable, .remote = options.remote, .limits = {}},
             drive_c, error) &&
         (!options.second_source ||
          OpenSource(*options.second_source,
                     SourceOptions{.writable = options.writable, .remote = false, .limits = {}},
                     drive_d, error));
}

pc::MachineConfig MachineConfigOf(const Options& options) {
  pc::MachineConfig config;
  config.adapter = options.adapter;
  config.dos_major = options.dos_major;
  config.dos_minor = options.dos_minor;
  // Only the terminal display follows the program's writes across the screen.
  config.count_cell_writes = !options.headless && !options.window;
  return config;
}

}  // namespace

int RunDirsurvey(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) return Fail(error);
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("dirsurvey " DIRSURVEY_VERSION);
    return 0;
  }
  // The renderer, for the pictures and the window, loaded once.
  std::unique_ptr<ScreenRenderer> renderer;
  if (options.png_dir || options.window) {
    renderer = LoadScreenRenderer(options.phosphor, &error);
    if (!renderer) return Fail(error);
  }

  // The drives first: a source that cannot be mounted stops the run before anything is drawn.
  // The descriptors open before the drives are listed only for a report, which must not be
  // written over a descriptor the drives hold.
  Source drive_c, drive_d;
  const std::vector<int> open_before = options.report_file ? OpenDescriptors() : std::vector<int>{};
  if (!OpenDrives(options, &drive_c, &drive_d, &error)) return Fail(error);
  if (options.report_file) {
    std::vector<int> held;
    std::ranges::set_difference(OpenDescriptors(), open_before, std::back_inserter(held));
    if (!CheckReportTarget(*options.report_file, ReportSurroundingsOf(options, std::move(held)),
                           &error)) {
      return Fail(error);
    }
  }
  // The window before the snapshot folders, whose earlier files Prepare removes: a run refused
  // for want of a display leaves them as they were.
  SnapshotRecorder recorder(options.snapshots_dir, options.png_dir, renderer.get());
  std::unique_ptr<Display> display;
  if (options.window) {
    display = WindowDisplay::Open(options, recorder, *renderer, &error);
    if (!display) return Fail(error);
  }
  // The snapshot folders, before anything is drawn.
  if (!recorder.Prepare(&error)) return Fail(error);

  pc::Machine machine(MachineConfigOf(options));
  if (drive_c.drive) machine.dos().Mount(pc::kDriveC, std::move(drive_c.drive));
  if (drive_d.drive) machine.dos().Mount(pc::kDriveD, std::move(drive_d.drive));
  machine.dos().SetCurrentDrive(options.start_drive);

  if (options.headless) {
    display = std::make_unique<HeadlessDisplay>(options.keys, recorder);
  } else if (!display) {
    display = TerminalDisplay::Open(options.keys, recorder, &error);
    if (!display) return Fail(error);
  }

  // The analyser's run with the display as the machine's frontend.
  RunReport report(options);
  report.set_source_kind(drive_c.kind);
  std::optional<main_program::SurveyResult> result;
  machine.set_frontend(display.get());
  report.Watch();
  int status =
      machine.Run([&result](pc::Machine& pc) { main_program::RunProgramWithResult(pc, result); });
  machine.set_frontend(nullptr);
  display->Close();
  if (!display->ok()) status = Fail(display->error());
  return report.Finish(result, machine.dos(), status);
}

}  // namespace app

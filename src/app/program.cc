// The host run.
#include "app/program.h"

#include <cstdio>
#include <memory>

#include "app/exit_status.h"
#include "app/headless_display.h"
#include "app/options.h"
#include "app/png/png_snapshot.h"
#include "app/report/report_file.h"
#include "app/report/run_report.h"
#include "app/snapshot_recorder.h"
#include "app/source_mount.h"
#include "app/terminal/terminal_display.h"
#include "app/usage_text.h"
#include "app/window/window_display.h"
#include "main/analyser.h"
#include "pc/machine.h"

namespace app {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "dirsurvey: %s\n", message.c_str());
  return kUsageError;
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
  std::unique_ptr<PngSnapshot> png;
  if (options.png_dir || options.window) {
    png = PngSnapshot::Load(&error, options.phosphor);
    if (!png) return Fail(error);
  }

  // The drives first: a source that cannot be mounted stops the run before anything is drawn.
  std::unique_ptr<pc::Drive> drive_c, drive_d;
  if (!OpenSource(options.source, {options.writable, options.remote}, &drive_c, &error)) {
    return Fail(error);
  }
  if (options.second_source &&
      !OpenSource(*options.second_source, {options.writable, false}, &drive_d, &error)) {
    return Fail(error);
  }
  if (options.report_file && !CheckReportTarget(*options.report_file, &error)) return Fail(error);
  // The window before the snapshot folders, whose earlier files Prepare removes: a run refused
  // for want of a display leaves them as they were.
  SnapshotRecorder recorder(options.snapshots_dir, options.png_dir, png.get());
  std::unique_ptr<WindowDisplay> window;
  if (options.window) {
    window = WindowDisplay::Open(options.keys, recorder, png->renderer(), &error);
    if (!window) return Fail(error);
  }
  // The snapshot folders, before anything is drawn.
  if (!recorder.Prepare(&error)) return Fail(error);

  pc::MachineConfig config;
  config.adapter = options.adapter;
  config.dos_major = options.dos_major;
  config.dos_minor = options.dos_minor;
  pc::Machine machine(config);
  if (drive_c) machine.dos().Mount(pc::kDriveC, std::move(drive_c));
  if (drive_d) machine.dos().Mount(pc::kDriveD, std::move(drive_d));
  machine.dos().SetCurrentDrive(options.start_drive);

  RunReport report(options);
  std::optional<main_program::SurveyResult> result;
  // The analyser's run with `display` as the machine's frontend.
  auto run_on = [&](pc::Frontend& display) {
    machine.set_frontend(&display);
    report.Watch();
    int status =
        machine.Run([&result](pc::Machine& pc) { main_program::RunProgramWithResult(pc, result); });
    machine.set_frontend(nullptr);
    return status;
  };

  int status = 0;
  if (options.headless) {
    HeadlessDisplay display(options.keys, recorder);
    status = run_on(display);
    if (!display.ok()) status = kUsageError;
  } else if (window) {
    status = run_on(*window);
    window->Close();
    if (!window->ok()) status = Fail(window->error());
  } else {
    std::unique_ptr<TerminalDisplay> display =
        TerminalDisplay::Open(options.keys, recorder, &error);
    if (!display) return Fail(error);
    status = run_on(*display);
    display->Close();
    if (!display->ok()) status = Fail(display->error());
  }
  return report.Finish(result, machine.dos(), status);
}

}  // namespace app

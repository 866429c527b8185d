// The host run.
#include "app/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/headless_display.h"
#include "app/options.h"
#include "app/png/png_snapshot.h"
#include "app/snapshot_writer.h"
#include "app/source_mount.h"
#include "app/terminal_display.h"
#include "app/window/window_display.h"
#include "main/analyser.h"
#include "pc/machine.h"

namespace app {
namespace {

constexpr int kDriveC = 2;
constexpr int kDriveD = 3;

int Fail(const std::string& message) {
  std::fprintf(stderr, "dirsurvey: %s\n", message.c_str());
  return kUsageError;
}

// Creates `dir` when it is missing; false with `error` set when it cannot be made.
bool MakeFolder(const std::string& dir, std::string* error) {
  std::error_code failure;
  std::filesystem::create_directories(dir, failure);
  if (!failure && std::filesystem::is_directory(dir, failure)) return true;
  *error = dir + ": " + (failure ? failure.message() : "not a directory");
  return false;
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
  for (const std::optional<std::string>& dir : {options.snapshots_dir, options.png_dir}) {
    if (dir && !MakeFolder(*dir, &error)) return Fail(error);
  }

  pc::MachineConfig config;
  config.adapter = options.adapter;
  config.dos_major = options.dos_major;
  config.dos_minor = options.dos_minor;
  pc::Machine machine(config);
  if (drive_c) machine.dos().Mount(kDriveC, std::move(drive_c));
  if (drive_d) machine.dos().Mount(kDriveD, std::move(drive_d));
  machine.dos().SetCurrentDrive(options.start_drive);

  SnapshotRecorder recorder(options.snapshots_dir, options.png_dir, png.get());
  if (options.headless) {
    HeadlessDisplay display(options.keys, recorder);
    machine.set_frontend(&display);
    int status = machine.Run(analyser::RunProgram);
    machine.set_frontend(nullptr);
    return display.ok() ? status : kSnapshotFailed;
  }
  if (options.window) {
    std::unique_ptr<WindowDisplay> window =
        WindowDisplay::Open(options.keys, recorder, png->renderer(), &error);
    if (!window) return Fail(error);
    machine.set_frontend(window.get());
    int status = machine.Run(analyser::RunProgram);
    machine.set_frontend(nullptr);
    window->Close();
    if (!window->ok()) return Fail(window->error());
    return status;
  }

  std::unique_ptr<TerminalDisplay> display = TerminalDisplay::Open(options.keys, recorder, &error);
  if (!display) return Fail(error);
  machine.set_frontend(display.get());
  int status = machine.Run(analyser::RunProgram);
  machine.set_frontend(nullptr);
  display->Close();
  if (!display->ok()) return Fail(display->error());
  return status;
}

}  // namespace app

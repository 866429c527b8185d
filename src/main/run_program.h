// The analyser's run, from the adapter check to the return to DOS.
#pragma once

#include <optional>

#include "main/survey_result.h"
#include "pc/platform.h"

namespace main_program {

/// Runs the analyser on `platform` until it ends the program (through the console).
void RunProgram(pc::Platform& platform);

/// As RunProgram; besides, the survey's figures go into `result` once the survey is complete,
/// before the listing is shown, so that the host has them however the run then ends. A run
/// that refuses to go on leaves `result` empty.
void RunProgramWithResult(pc::Platform& platform, std::optional<SurveyResult>& result);

}  // namespace main_program

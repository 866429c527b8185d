// The analyser's run, from the adapter check to the return to DOS.
#pragma once

#include <optional>

#include "main/survey_result.h"
#include "pc/machine.h"

namespace analyser {

/// Runs the analyser on `machine` until it ends the program (through the console).
void RunProgram(pc::Machine& machine);

/// As RunProgram; besides, the survey's figures go into `result` once the survey is complete,
/// before the listing is shown, so that the host has them however the run then ends. A run
/// that refuses to go on leaves `result` empty.
void RunProgramWithResult(pc::Machine& machine, std::optional<SurveyResult>& result);

}  // namespace analyser

// The analyser's run, started by the host.
#include "main/run_program.h"

#include "main/analyser.h"

namespace main_program {

void RunProgram(pc::Platform& platform) {
  Analyser analyser(platform);
  analyser.Run();
}

void RunProgramWithResult(pc::Platform& platform, std::optional<SurveyResult>& result) {
  Analyser analyser(platform, &result);
  analyser.Run();
}

}  // namespace main_program

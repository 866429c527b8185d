// The two texts that describe the command line, made from one set of tables: the --help text
// and the manual page dirsurvey.1.
#pragma once

#include <string>

namespace app {

/// The --help text: usage, options, keys, examples and exit status, in lines of at most 80
/// columns.
std::string UsageText();

/// The manual page dirsurvey(1) in man(7) format, with the same options, keys, examples and
/// exit status as UsageText.
std::string ManualPage();

}  // namespace app

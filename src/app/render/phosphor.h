// The colour of a monochrome monitor's phosphor, as the pictures and the window draw it.
#pragma once

#include <optional>
#include <string_view>

#include "app/render/vga_colours.h"

namespace app {

/// The phosphors monochrome monitors came with.
enum class Phosphor { kWhite, kGreen, kAmber };

/// Parses "white", "green" or "amber"; nothing for another name.
std::optional<Phosphor> ParsePhosphor(std::string_view name);

/// The colour of a lit pixel at normal intensity, or with the intensity bit (`bright`). White
/// is light grey AAAAAAh at normal intensity, as a VGA draws colour 7.
Rgb PhosphorColour(Phosphor phosphor, bool bright);

}  // namespace app

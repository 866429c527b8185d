// Phosphor colours: the bright tone of each, and the normal tone at two thirds of it.
#include "app/render/phosphor.h"

namespace app {

std::optional<Phosphor> ParsePhosphor(std::string_view name) {
  if (name == "white") return Phosphor::kWhite;
  if (name == "green") return Phosphor::kGreen;
  if (name == "amber") return Phosphor::kAmber;
  return std::nullopt;
}

Rgb PhosphorColour(Phosphor phosphor, bool bright) {
  Rgb lit = phosphor == Phosphor::kGreen   ? Rgb{0x33, 0xFF, 0x33}
            : phosphor == Phosphor::kAmber ? Rgb{0xFF, 0xB0, 0x00}
                                           : Rgb{0xFF, 0xFF, 0xFF};
  if (bright) return lit;
  auto dim = [](uint8_t level) { return static_cast<uint8_t>(level * 2 / 3); };
  return Rgb{dim(lit.red), dim(lit.green), dim(lit.blue)};
}

}  // namespace app

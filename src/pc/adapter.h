// The display adapter models the emulated PC can be fitted with, and what each one has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

/// One display configuration: a card (or two) and the display it drives.
enum class AdapterModel {
  kVga,          // VGA, colour display (the default)
  kVgaMono,      // VGA driving a monochrome display
  kVgaPlusMono,  // VGA beside a monochrome adapter
  kEga,          // EGA, enhanced colour display
  kEgaMono,      // EGA driving a monochrome display
  kCga,
  kMda,
  kHercules,
  kVgaPlusHercules,
};

/// The hardware facts of a model that the BIOS, memory map and ports answer from.
struct AdapterTraits {
  bool colour_memory = false;      // text memory answers at B800h
  bool mono_memory = false;        // text memory answers at B000h
  bool mono_memory_4k = false;     // the B000h memory is an MDA's 4 KiB, mirrored
  bool colour_memory_16k = false;  // the B800h memory is a CGA's 16 KiB, mirrored
  bool hercules = false;           // 3BAh bit 7 toggles; B000h holds 64 KiB
  bool mono_status_port = false;   // a monochrome card answers at 3BAh
  bool ega_bios = false;           // answers INT 10h function 12h/10h
  bool vga_bios = false;           // answers INT 10h function 1A00h
  bool mono_display = false;       // the EGA/VGA drives a monochrome display
  bool equipment_mono = false;     // equipment word bits 5-4 = 11b
  int scan_lines = 200;            // of a text screen (400 VGA, 350 EGA, MDA): rows = lines / cell
  uint8_t display_code = 0;        // function 1A00h: active display (7 or 8 on a VGA)
  uint8_t alternate_code = 0;      // function 1A00h: the other card (1 = monochrome)
};

AdapterTraits TraitsOf(AdapterModel model);

/// The command-line name of a model ("vga", "ega-mono", ...).
std::string_view NameOf(AdapterModel model);

/// Parses a command-line name; nothing for an unknown one.
std::optional<AdapterModel> ParseAdapterModel(std::string_view name);

/// All command-line names, comma separated, for messages.
std::string AdapterModelNames();

}  // namespace pc

// Adapter models and their hardware facts.
#include "pc/adapter.h"

#include <array>

namespace pc {
namespace {

// Turns adapter models into hardware facts and into command-line names. The facts come from a
// switch over the model; the names sit in one table that both lookups and the message list walk,
// so a row added there reaches all three.
struct ModelEntry {
  AdapterModel model;
  std::string_view name;
};

// The count must match the rows: one too high leaves a kVga entry with an empty name, which
// ParseAdapterModel would then match.
constexpr std::array<ModelEntry, 9> kModels = {{
    {AdapterModel::kVga, "vga"},
    {AdapterModel::kVgaMono, "vga-mono"},
    {AdapterModel::kVgaPlusMono, "vga+mono"},
    {AdapterModel::kEga, "ega"},
    {AdapterModel::kEgaMono, "ega-mono"},
    {AdapterModel::kCga, "cga"},
    {AdapterModel::kMda, "mda"},
    {AdapterModel::kHercules, "hercules"},
    {AdapterModel::kVgaPlusHercules, "vga+hercules"},
}};

}  // namespace

// Starts from the defaults in AdapterTraits and sets only what differs, so a model without a case
// gets no text memory at all.
AdapterTraits TraitsOf(AdapterModel model) {
  AdapterTraits t;
  switch (model) {
    case AdapterModel::kVga:
      t.colour_memory = t.ega_bios = t.vga_bios = true;
      t.scan_lines = 400;
      t.display_code = 8;
      break;
    case AdapterModel::kVgaMono:
      t.mono_memory = t.mono_status_port = t.ega_bios = t.vga_bios = true;
      t.mono_display = t.equipment_mono = true;
      t.scan_lines = 400;
      t.display_code = 7;
      break;
    // The colour display is the active one, so mono_display and equipment_mono stay false.
    case AdapterModel::kVgaPlusMono:
      t.colour_memory = t.ega_bios = t.vga_bios = true;
      t.mono_memory = t.mono_memory_4k = t.mono_status_port = true;
      t.scan_lines = 400;
      t.display_code = 8;
      t.alternate_code = 1;
      break;
    case AdapterModel::kEga:
      t.colour_memory = t.ega_bios = true;
      t.scan_lines = 350;
      break;
    case AdapterModel::kEgaMono:
      t.mono_memory = t.mono_status_port = t.ega_bios = true;
      t.mono_display = t.equipment_mono = true;
      t.scan_lines = 350;
      break;
    // Keeps the default 200 scan lines: with an 8-line cell, 25 rows.
    case AdapterModel::kCga: t.colour_memory = t.colour_memory_16k = true; break;
    case AdapterModel::kMda:
      t.mono_memory = t.mono_memory_4k = t.mono_status_port = t.equipment_mono = true;
      t.scan_lines = 350;
      break;
    // Leaves mono_memory_4k false, since the 64 KiB here are not mirrored.
    case AdapterModel::kHercules:
      t.mono_memory = t.hercules = t.mono_status_port = t.equipment_mono = true;
      t.scan_lines = 350;
      break;
    case AdapterModel::kVgaPlusHercules:
      t.colour_memory = t.ega_bios = t.vga_bios = true;
      t.mono_memory = t.hercules = t.mono_status_port = true;
      t.scan_lines = 400;
      t.display_code = 8;
      t.alternate_code = 1;
      break;
  }
  return t;
}

std::string_view NameOf(AdapterModel model) {
  for (const auto& entry : kModels) {
    if (entry.model == model) return entry.name;
  }
  return "vga";
}

// The match is exact, case included: "VGA" yields nothing.
std::optional<AdapterModel> ParseAdapterModel(std::string_view name) {
  for (const auto& entry : kModels) {
    if (entry.name == name) return entry.model;
  }
  return std::nullopt;
}

std::string AdapterModelNames() {
  std::string names;
  for (const auto& entry : kModels) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

}  // namespace pc

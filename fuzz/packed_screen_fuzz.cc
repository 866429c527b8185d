// libFuzzer target: shows arbitrary bytes as a packed screen image at any position, on each
// kind of adapter (a CGA copies cell by cell between retraces). A hostile image must neither
// crash nor write outside the text buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pc/machine.h"
#include "screen/packed_screen.h"

namespace {

constexpr pc::AdapterModel kModels[] = {pc::AdapterModel::kVga, pc::AdapterModel::kCga,
                                        pc::AdapterModel::kMda, pc::AdapterModel::kEgaMono};

// One machine per model, kept for the whole run: the renderer only reads its BIOS state.
pc::Machine& MachineFor(uint8_t selector) {
  static std::unique_ptr<pc::Machine> machines[std::size(kModels)];
  size_t index = selector % std::size(kModels);
  if (!machines[index]) {
    pc::MachineConfig config;
    config.adapter = kModels[index];
    machines[index] = std::make_unique<pc::Machine>(config);
  }
  return *machines[index];
}

}  // namespace

// Input: the adapter selector, the row and the column (16 bits each, little-endian), then the
// image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  pc::Machine& machine = MachineFor(data[0]);
  const int16_t row = static_cast<int16_t>(data[1] | data[2] << 8);
  const int16_t column = static_cast<int16_t>(data[3] | data[4] << 8);
  screen::PackedScreenRenderer renderer(machine);
  std::span<const uint8_t> image(data + 5, size - 5);
  renderer.ShowPackedScreen(image, row, column);
  renderer.ShowPackedScreen(image, 0, 0);  // the second call keeps the state of the first
  return 0;
}

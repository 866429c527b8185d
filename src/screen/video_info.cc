// VideoInfo: the equipment word, the VGA display combination, the EGA information and font
// calls, word tests of the two text memories, and the Hercules retrace bit, in that order.
#include "screen/video_info.h"

#include "screen/display_buffer.h"

namespace screen {
namespace {

constexpr uint16_t kTestValue = 0x55AA;
constexpr uint16_t kPastFirstPage = 0x0FA0;
constexpr uint16_t kHerculesTestOffset = 0x7FFE;
constexpr int kHerculesBatches = 256;
constexpr int kHerculesBatchReads = 64;

// Writes the test value at the address and reads it back; the word there is put back.
bool MemoryAnswers(pc::Platform& platform, uint16_t segment, uint16_t offset) {
  uint16_t kept = platform.Read16(segment, offset);
  platform.Write16(segment, offset, kTestValue);
  bool answers = platform.Read16(segment, offset) == kTestValue;
  platform.Write16(segment, offset, kept);
  return answers;
}

// A Hercules card's bit 7 of port 3BAh follows the vertical retrace; an MDA's never moves.
bool HerculesRetraceToggles(pc::Platform& platform) {
  uint8_t first = platform.In(pc::kMonoStatusPort) & 0x80;
  for (int batch = 0; batch < kHerculesBatches; ++batch) {
    for (int i = 0; i < kHerculesBatchReads; ++i) {
      if ((platform.In(pc::kMonoStatusPort) & 0x80) != first) return true;
    }
  }
  return false;
}

}  // namespace

void VideoInfo(pc::Platform& platform, int16_t& mode, int16_t& columns, int16_t& rows,
               int16_t& memory, int16_t& flags) {
  flags = EquipmentIsMonochrome(platform) ? 0 : kColourEquipmentFlag;

  pc::Registers r;
  r.ax = 0x1A00;
  platform.Int10(r);
  if (r.al() == 0x1A && (r.bl() == 7 || r.bl() == 8)) flags += kVgaColourFlag;

  const EgaInformation ega = AskEgaInformation(platform);
  if (!ega.answered) {
    rows = 0;
  } else {
    if (ega.monochrome) {
      // A VGA whose EGA information says monochrome: 10h + 10h moves the finding to 20h.
      flags += (flags & kVgaColourFlag) ? kVgaColourFlag : kEgaMonoFlag;
    } else if (!(flags & kVgaColourFlag)) {
      flags += kEgaColourFlag;
    }
    memory = static_cast<int16_t>((ega.memoryCode + 1) * 64);
    r = {};
    r.ax = 0x1130;
    platform.Int10(r);
    rows = static_cast<int16_t>(r.dl() + 1);
  }

  bool monoAdapterFound = (flags & (kEgaMonoFlag | kVgaMonoFlag)) != 0;
  bool colourAdapterFound = (flags & (kEgaColourFlag | kVgaColourFlag)) != 0;
  if (!monoAdapterFound && MemoryAnswers(platform, pc::kMonoTextSegment, kPastFirstPage)) {
    flags += kMonoMemoryFlag;
  }
  if (!colourAdapterFound && MemoryAnswers(platform, pc::kColourTextSegment, kPastFirstPage)) {
    flags += kColourMemoryFlag;
  }

  const VideoMode video = AskVideoMode(platform);
  mode = video.mode;
  columns = video.columns;

  if (!monoAdapterFound && HerculesRetraceToggles(platform)) {
    bool answers = MemoryAnswers(platform, pc::kMonoTextSegment, kHerculesTestOffset);
    if (!answers) {
      platform.Out(pc::kHerculesConfigPort, 1);
      answers = MemoryAnswers(platform, pc::kMonoTextSegment, kHerculesTestOffset);
    }
    if (answers) flags += kHerculesFlag;
  }

  if (rows == 0) rows = (mode < 4 || mode == 7) ? 25 : 0;
}

}  // namespace screen

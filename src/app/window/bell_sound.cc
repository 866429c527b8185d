// The bell's beep: square-wave samples queued on an SDL audio device opened for the bell.
#include "app/window/bell_sound.h"

#include <cstdint>
#include <vector>

#include "app/window/quiet_stderr.h"
#include "app/window/sdl_library.h"

namespace app {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kFrequency = 880;  // Hz
constexpr int kDurationMs = 150;
constexpr int16_t kAmplitude = 4000;  // quiet: an eighth of full scale

}  // namespace

BellSound::~BellSound() {
  Stop();
}

bool BellSound::Open() {
  if (device_ != 0) return true;
  // A failure is remembered, so later bells return here without another attempt.
  if (unavailable_) return false;
  // Covers both SDL calls below, until Open returns.
  QuietStandardError quiet;
  // Stop closes only the device, so opening again after it skips this step.
  if (!audio_started_) {
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
      unavailable_ = true;
      return false;
    }
    audio_started_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  device_ = Sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    unavailable_ = true;
    return false;
  }
  sample_rate_ = obtained.freq;
  return true;
}

void BellSound::Ring() {
  if (!Open()) return;
  // At 44100 Hz this gives 6615 samples, and the half period below is 44100 / 1760 = 25, so the
  // sign flips every 25 samples, close to 880 Hz.
  const int count = sample_rate_ * kDurationMs / 1000;
  const int half_period = sample_rate_ / (2 * kFrequency);
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[i] = (i / half_period) % 2 == 0 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  }
  // Drops what is left of an earlier beep, so that quick bells restart the sound and do not queue
  // up.
  Sdl().ClearQueuedAudio(device_);
  Sdl().QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  // SDL opens a device paused; nothing plays until this.
  Sdl().PauseAudioDevice(device_, 0);
}

void BellSound::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (device_ == 0) return;
  Sdl().CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace app

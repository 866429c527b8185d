// The bell's beep: square-wave samples queued on an SDL audio device opened for the bell.
#include "app/window/bell_sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace app {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kFrequency = 880;  // Hz
constexpr int kDurationMs = 150;
constexpr int16_t kAmplitude = 4000;  // quiet: an eighth of full scale

// Audio libraries tell standard error at length that a machine has no sound card; the bell
// is optional, so that is kept off the user's terminal while the device opens.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

BellSound::~BellSound() {
  Stop();
}

bool BellSound::Open() {
  if (device_ != 0) return true;
  if (unavailable_) return false;
  QuietStandardError quiet;
  if (!audio_started_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    unavailable_ = true;
    return false;
  }
  sample_rate_ = obtained.freq;
  return true;
}

void BellSound::Ring() {
  if (!Open()) return;
  const int count = sample_rate_ * kDurationMs / 1000;
  const int half_period = sample_rate_ / (2 * kFrequency);
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[i] = (i / half_period) % 2 == 0 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  }
  SDL_ClearQueuedAudio(device_);
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  SDL_PauseAudioDevice(device_, 0);
}

void BellSound::Stop() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace app

// The bell through the computer's speakers: a short square-wave beep, as a PC speaker gives.
#pragma once

#include <SDL_audio.h>

namespace app {

/// Plays the bell on the default audio device; silent where there is none.
class BellSound {
 public:
  BellSound() = default;
  ~BellSound();
  BellSound(const BellSound&) = delete;
  BellSound& operator=(const BellSound&) = delete;

  /// Starts the beep, opening the audio device the first time (and after Stop). Does nothing
  /// where no audio device can be opened; it is not tried again then.
  void Ring();

  /// Gives the audio device back once the beep has had its time, so that no audio runs
  /// between bells. Call it before SDL_Quit.
  void Stop();

 private:
  bool Open();

  bool unavailable_ = false;
  bool audio_started_ = false;
  SDL_AudioDeviceID device_ = 0;
  int sample_rate_ = 0;
};

}  // namespace app

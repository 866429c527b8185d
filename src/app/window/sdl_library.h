// SDL2 loaded when a window is asked for: the window display and its bell call SDL through one
// table of function pointers, filled from libSDL2 the first time, so that every other run
// starts without SDL and the few dozen libraries it brings. SDL's headers give the types,
// constants and the functions' signatures only.
#pragma once

#include <SDL.h>

#include <string>

namespace app {

// The SDL functions the program calls, without their SDL_ prefix: each is a pointer in
// SdlLibrary, looked up by its full name.
#define DIRSURVEY_SDL_FUNCTIONS(X) \
  X(ClearQueuedAudio)              \
  X(CloseAudioDevice)              \
  X(CreateRenderer)                \
  X(CreateTexture)                 \
  X(CreateWindow)                  \
  X(DestroyRenderer)               \
  X(DestroyTexture)                \
  X(DestroyWindow)                 \
  X(GetError)                      \
  X(GetRendererOutputSize)         \
  X(GetWindowFlags)                \
  X(GetWindowSize)                 \
  X(Init)                          \
  X(InitSubSystem)                 \
  X(OpenAudioDevice)               \
  X(PauseAudioDevice)              \
  X(PollEvent)                     \
  X(QueueAudio)                    \
  X(Quit)                          \
  X(RenderClear)                   \
  X(RenderCopy)                    \
  X(RenderPresent)                 \
  X(SetEventFilter)                \
  X(SetHint)                       \
  X(SetHintWithPriority)           \
  X(SetRenderDrawColor)            \
  X(SetWindowFullscreen)           \
  X(SetWindowMaximumSize)          \
  X(SetWindowSize)                 \
  X(SetWindowTitle)                \
  X(UpdateTexture)                 \
  X(WaitEventTimeout)

/// libSDL2's functions: `Sdl().Init(...)` calls SDL_Init.
struct SdlLibrary {
#define DIRSURVEY_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
  DIRSURVEY_SDL_FUNCTIONS(DIRSURVEY_SDL_POINTER)
#undef DIRSURVEY_SDL_POINTER
};

/// Loads libSDL2 and looks up every function of the table, the first time it is called; later
/// calls give the first call's answer. False, with a one-line `error` naming the library or
/// the function that is missing and the Debian package that holds it, when that fails.
bool LoadSdlLibrary(std::string* error);

/// The table that LoadSdlLibrary filled: only for use after it returned true.
const SdlLibrary& Sdl();

/// A function of the loaded library that the table leaves out because its header brings in
/// a platform's own (SDL_syswm.h: Xlib's): null when there is none. Only after LoadSdlLibrary
/// returned true.
void* SdlFunction(const char* name);

}  // namespace app

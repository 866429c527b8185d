// The window display through SDL2: one streaming texture holding the frame, drawn into the
// window's 4:3 area; events read with a timeout, so a waiting program costs no CPU. SDL is
// called through the table of app/window/sdl_library.h, loaded when the window opens.
#include "app/window/window_display.h"

#include <algorithm>
#include <cstdlib>

#include "app/exit_status.h"
#include "app/window/monitor_area.h"
#include "app/window/quiet_stderr.h"
#include "app/window/sdl_library.h"
#include "app/window/window_keys.h"
#include "pc/printable_text.h"

namespace app {
namespace {

constexpr char kTitle[] = "dirsurvey";
constexpr char kBellTitle[] = "dirsurvey - bell";
constexpr int kBlinkMs = 457;     // a VGA's character blink: 32 frames at 70 Hz on, 32 off
constexpr int kFlashMs = 300;     // the title's flash at a bell, and the beep's time
constexpr int kIdleWaitMs = 500;  // the longest a key read waits for an event
constexpr int kColumns = 80;      // the window's first size fits an 80-column frame
constexpr char kCtrlC[] = "\x03";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Why no window opened on `display`, in SDL's words; the display's name and SDL's text are
// the environment's, so they are shown escaped.
std::string NoWindowOn(const std::string& display) {
  return "cannot open a window on the display " + pc::PrintableText(display) + ": " +
         pc::PrintableText(Sdl().GetError());
}

bool SameScreen(const pc::ScreenImage& a, const pc::ScreenImage& b) {
  return a.rows == b.rows && a.columns == b.columns && a.char_height == b.char_height &&
         a.monochrome == b.monochrome && a.cells == b.cells;
}

bool HasBlinkingCells(const pc::ScreenImage& screen) {
  return std::any_of(screen.cells.begin(), screen.cells.end(),
                     [](const pc::Cell& cell) { return (cell.attribute & 0x80) != 0; });
}

int MsUntil(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point then) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(then - now).count());
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::Open(const std::vector<std::string>& keys,
                                                   SnapshotRecorder& recorder,
                                                   const ScreenRenderer& renderer,
                                                   std::string* error) {
  const bool x11 = IsSet("DISPLAY");
  if (!x11 && !IsSet("WAYLAND_DISPLAY")) {
    *error = "no desktop for --window: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  if (!LoadSdlLibrary(error)) return nullptr;
  const std::string display = std::getenv(x11 ? "DISPLAY" : "WAYLAND_DISPLAY");
  // Only the desktop's own video drivers: never a console framebuffer instead of a window.
  Sdl().SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
  Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  Sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  int failed;
  {
    QuietStandardError quiet;  // Xlib and libwayland say it their way; we say it in one line
    failed = Sdl().Init(SDL_INIT_VIDEO);
  }
  if (failed != 0) {
    *error = NoWindowOn(display);
    return nullptr;
  }
  const int width = kColumns * ScreenRenderer::kCellWidth;
  SDL_Window* window = Sdl().CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, width * 3 / 4, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* output = nullptr;
  if (window != nullptr) {
    output = Sdl().CreateRenderer(window, -1, 0);
    if (output == nullptr) output = Sdl().CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (output == nullptr) {
    *error = NoWindowOn(display);
    if (window != nullptr) Sdl().DestroyWindow(window);
    Sdl().Quit();
    return nullptr;
  }
  return std::unique_ptr<WindowDisplay>(
      new WindowDisplay(window, output, keys, recorder, renderer));
}

WindowDisplay::WindowDisplay(SDL_Window* window, SDL_Renderer* output,
                             const std::vector<std::string>& keys, SnapshotRecorder& recorder,
                             const ScreenRenderer& renderer)
    : Display(keys, recorder), window_(window), output_(output), renderer_(renderer) {}

WindowDisplay::~WindowDisplay() {
  Close();
}

void WindowDisplay::Close() {
  if (window_ == nullptr) return;
  bell_.Stop();
  if (texture_ != nullptr) Sdl().DestroyTexture(texture_);
  Sdl().DestroyRenderer(output_);
  Sdl().DestroyWindow(window_);
  Sdl().Quit();
  texture_ = nullptr;
  output_ = nullptr;
  window_ = nullptr;
}

void WindowDisplay::ReadEvents(int wait_ms) {
  SDL_Event event;
  if (!(wait_ms > 0 ? Sdl().WaitEventTimeout(&event, wait_ms) : Sdl().PollEvent(&event))) return;
  HandleEvent(event);
  while (Sdl().PollEvent(&event)) HandleEvent(event);
}

void WindowDisplay::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // the window was closed (or the process told to stop)
      throw pc::ProgramEnd{kInterrupted, true};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        shown_.reset();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      if ((key.mod & KMOD_ALT) != 0 && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
        if (event.key.repeat != 0) break;  // held down: one switch
        const bool fullscreen = (Sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        Sdl().SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        shown_.reset();
        break;
      }
      std::string read = WindowKeyRead(key.sym, key.mod);
      if (read == kCtrlC) throw pc::ProgramEnd{kInterrupted, true};
      if (!read.empty()) Type(std::move(read));
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& read : WindowTextKeyReads(event.text.text)) {
        Type(std::move(read));
      }
      break;
    default: break;
  }
}

bool WindowDisplay::BlinkLit(Clock::time_point now) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_);
  return elapsed.count() / kBlinkMs % 2 == 0;
}

int WindowDisplay::QuietMs(Clock::time_point now) const {
  int quiet = kIdleWaitMs;
  if (shown_blinks_) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_);
    quiet = std::min(quiet, static_cast<int>(kBlinkMs - elapsed.count() % kBlinkMs));
  }
  if (flash_ends_) quiet = std::min(quiet, MsUntil(now, *flash_ends_));
  return std::max(quiet, 1);
}

void WindowDisplay::EndBellFlash(Clock::time_point now) {
  if (!flash_ends_ || now < *flash_ends_) return;
  Sdl().SetWindowTitle(window_, kTitle);
  bell_.Stop();
  flash_ends_.reset();
}

void WindowDisplay::Show(const pc::Machine& machine) {
  const Clock::time_point now = Clock::now();
  EndBellFlash(now);
  pc::ScreenImage screen = pc::CaptureScreen(machine);
  const bool blinks = HasBlinkingCells(screen);
  const bool lit = !blinks || BlinkLit(now);
  if (shown_ && SameScreen(*shown_, screen) && lit == shown_lit_) return;

  const Frame frame = renderer_.Render(screen, lit);
  if (frame.rgb.empty()) return;
  if (texture_ == nullptr || texture_width_ != frame.width || texture_height_ != frame.height) {
    if (texture_ != nullptr) Sdl().DestroyTexture(texture_);
    texture_ = Sdl().CreateTexture(output_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   frame.width, frame.height);
    if (texture_ == nullptr) return;
    texture_width_ = frame.width;
    texture_height_ = frame.height;
  }
  Sdl().UpdateTexture(texture_, nullptr, frame.rgb.data(), frame.width * 3);
  int output_width = 0, output_height = 0;
  Sdl().GetRendererOutputSize(output_, &output_width, &output_height);
  const Area area = MonitorArea(output_width, output_height, frame.width);
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  Sdl().SetRenderDrawColor(output_, 0, 0, 0, 255);
  Sdl().RenderClear(output_);
  Sdl().RenderCopy(output_, texture_, nullptr, &target);
  Sdl().RenderPresent(output_);

  shown_ = std::move(screen);
  shown_blinks_ = blinks;
  shown_lit_ = lit;
}

void WindowDisplay::ShowAndWait(const pc::Machine& machine) {
  Show(machine);
  ReadEvents(QuietMs(Clock::now()));
}

void WindowDisplay::Ring() {
  bell_.Ring();
  Sdl().SetWindowTitle(window_, kBellTitle);
  flash_ends_ = Clock::now() + std::chrono::milliseconds(kFlashMs);
}

void WindowDisplay::Refresh(const pc::Machine& machine) {
  ReadEvents(0);
  Show(machine);
}

}  // namespace app

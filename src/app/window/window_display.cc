// The window display through SDL2: one streaming texture holding the frame, drawn into the
// window's 4:3 area; events read with a timeout, so a waiting program costs no CPU. SDL is
// called through the table of app/window/sdl_library.h, loaded when the window opens.
#include "app/window/window_display.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/exit_status.h"
#include "app/window/monitor_area.h"
#include "app/window/quiet_stderr.h"
#include "app/window/sdl_library.h"
#include "app/window/window_keys.h"
#include "app/window/x_server_watch.h"
#include "pc/printable_text.h"
#include "pc/video/text_layout.h"

namespace app {
namespace {

constexpr char kTitle[] = "dirsurvey - ";
constexpr char kBellTitle[] = "dirsurvey - bell - ";
constexpr int kBlinkMs = 457;     // a VGA's character blink: 32 frames at 70 Hz on, 32 off
constexpr int kFlashMs = 300;     // the title's flash at a bell, and the beep's time
constexpr int kIdleWaitMs = 500;  // the longest a key read waits for an event
constexpr int kColumns = 80;      // the window's first size fits an 80-column frame
constexpr char kCtrlC[] = "\x03";
// The largest window side that is drawn: the window's picture is made and put up whole at
// every update, and one of 32767x32767 (4 GiB) aborted inside the X library. 8192 holds an
// 8K display's 7680x4320.
constexpr int kLargestSide = 8192;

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

// A source as the title names it: its absolute path, escaped as every outside text is.
std::string TitleOf(const std::string& source) {
  std::error_code error;
  std::string path = std::filesystem::absolute(source, error).lexically_normal().string();
  if (error) path = source;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return pc::PrintableText(path);
}

// What tells this window from another: "C: = /usr/share/doc", and D: where there is one.
std::string DrivesTitle(const Options& options) {
  std::string title = "C: = " + TitleOf(options.source);
  if (options.second_source) title += ", D: = " + TitleOf(*options.second_source);
  return title;
}

// The width of the machine's first frame: 80 columns of the cells of the mode it starts in
// (mode 7 where the equipment word says monochrome, as the BIOS sets it).
int FirstFrameWidth(pc::AdapterModel adapter) {
  const pc::AdapterTraits traits = pc::TraitsOf(adapter);
  return kColumns * pc::CharWidthOf(traits, traits.equipment_mono);
}

bool SameScreen(const pc::ScreenImage& a, const pc::ScreenImage& b) {
  return a.rows == b.rows && a.columns == b.columns && a.char_height == b.char_height &&
         a.char_width == b.char_width && a.monochrome == b.monochrome && a.cells == b.cells;
}

bool HasBlinkingCells(const pc::ScreenImage& screen) {
  return std::any_of(screen.cells.begin(), screen.cells.end(),
                     [](const pc::Cell& cell) { return (cell.attribute & 0x80) != 0; });
}

// Keeps a window size beyond kLargestSide from SDL's renderer, which would make a picture of
// that size at once; the window is sized back before anything is drawn (see Show).
int DropOversizedWindowEvents(void*, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 1;
  const SDL_WindowEvent& window = event->window;
  const bool resize =
      window.event == SDL_WINDOWEVENT_SIZE_CHANGED || window.event == SDL_WINDOWEVENT_RESIZED;
  return resize && (window.data1 > kLargestSide || window.data2 > kLargestSide) ? 0 : 1;
}

int MsUntil(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point then) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(then - now).count());
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::Open(const Options& options,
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
  // A signal ends the run as it ends any other (128 + its number), not as closing the window
  // does, which is what SDL's own handlers of SIGINT and SIGTERM would make of it.
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL's software renderer into the window's own framebuffer: the picture it puts up is
  // never larger than the window size that this thread has seen (Show keeps that within
  // kLargestSide), whereas a GL driver puts up the window as the X server has it at the time,
  // however large another client has just made it. The frame changes a few times a second at
  // most, and no GL driver is loaded.
  Sdl().SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
  Sdl().SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  if (x11) PrepareForXServer();
  int failed;
  {
    QuietStandardError quiet;  // Xlib and libwayland say it their way; we say it in one line
    failed = Sdl().Init(SDL_INIT_VIDEO);
  }
  if (failed != 0) {
    *error = NoWindowOn(display);
    return nullptr;
  }
  const std::string title = DrivesTitle(options);
  const int width = FirstFrameWidth(options.adapter);
  SDL_Window* window =
      Sdl().CreateWindow((kTitle + title).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         width, width * 3 / 4, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* output = nullptr;
  if (window != nullptr) {
    WatchXServer(window);
    Sdl().SetWindowMaximumSize(window, kLargestSide, kLargestSide);  // for window managers
    Sdl().SetEventFilter(DropOversizedWindowEvents, nullptr);
    output = Sdl().CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (output == nullptr) {
    *error = NoWindowOn(display);
    if (window != nullptr) Sdl().DestroyWindow(window);
    Sdl().Quit();
    return nullptr;
  }
  return std::unique_ptr<WindowDisplay>(
      new WindowDisplay(window, output, title, options.keys, recorder, renderer));
}

WindowDisplay::WindowDisplay(SDL_Window* window, SDL_Renderer* output, std::string title,
                             const std::vector<std::string>& keys, SnapshotRecorder& recorder,
                             const ScreenRenderer& renderer)
    : Display(keys, recorder),
      window_(window),
      output_(output),
      title_(std::move(title)),
      renderer_(renderer) {}

WindowDisplay::~WindowDisplay() {
  Close();
}

void WindowDisplay::Close() {
  if (window_ == nullptr) return;
  bell_.Stop();
  if (XServerGone()) {  // nothing to take down on a server that is gone
    window_ = nullptr;
    return;
  }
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

void WindowDisplay::EndIfServerGone() {
  if (XServerGone()) throw pc::ProgramEnd{kHangUp, true};
}

bool WindowDisplay::Oversized() {
  int width = 0, height = 0;
  Sdl().GetWindowSize(window_, &width, &height);
  if (width <= kLargestSide && height <= kLargestSide) return false;
  Sdl().SetWindowSize(window_, std::min(width, kLargestSide), std::min(height, kLargestSide));
  shown_.reset();
  return true;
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
  Sdl().SetWindowTitle(window_, (kTitle + title_).c_str());
  bell_.Stop();
  flash_ends_.reset();
}

void WindowDisplay::Show(const pc::Machine& machine) {
  const Clock::time_point now = Clock::now();
  EndBellFlash(now);
  if (Oversized()) return;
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
  EndIfServerGone();
}

void WindowDisplay::Ring() {
  bell_.Ring();
  Sdl().SetWindowTitle(window_, (kBellTitle + title_).c_str());
  flash_ends_ = Clock::now() + std::chrono::milliseconds(kFlashMs);
}

void WindowDisplay::Refresh(const pc::Machine& machine) {
  ReadEvents(0);
  EndIfServerGone();
  Show(machine);
}

}  // namespace app

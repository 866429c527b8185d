// The terminal's input as the display reads it: the bytes from the keyboard turned into the
// program's key reads, the display's own keys that move the view, the mouse wheel and Ctrl-C.
// No byte of an escape sequence or a mouse report reaches the program as a key.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// A way the view moves, by a key the display keeps for itself or by the mouse wheel.
enum class ViewMove {
  kWheelUp,
  kWheelDown,
  kWheelLeft,
  kWheelRight,
  kRowUp,         // Shift+Up
  kRowDown,       // Shift+Down
  kColumnsLeft,   // Shift+Left
  kColumnsRight,  // Shift+Right
  kPageUp,        // Shift+PgUp, F11
  kPageDown,      // Shift+PgDn, F12
};

/// One thing the terminal's input held.
struct InputEvent {
  enum class Kind { kKey, kView, kInterrupt };
  Kind kind = Kind::kKey;
  std::string key;                     // kKey: the key read (a character, or NUL and a scan code)
  ViewMove move = ViewMove::kWheelUp;  // kView
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// The bytes that one key sends, and what it means.
struct KeySequence {
  std::string bytes;
  InputEvent event;
};

/// The terminfo names of the keys that the input knows (kcuu1, kf1, kri, ...), for the
/// terminal's own sequences of them.
const std::vector<std::string>& KeyCapabilityNames();

/// Turns a terminal's bytes into events. Call sequence: Take the bytes as they come; while
/// holding(), the bytes held back may be the start of a sequence, so after the escape delay
/// with nothing more, Flush.
class TerminalInput {
 public:
  /// `described` maps capability names of KeyCapabilityNames to the sequences that the
  /// terminal's description gives; they are recognised before the common sequences of other
  /// terminals. Characters beyond ASCII are read in the locale's encoding (LC_CTYPE).
  explicit TerminalInput(const std::map<std::string, std::string>& described);

  /// Takes `bytes` and appends the events they complete to `events`.
  void Take(std::string_view bytes, std::vector<InputEvent>* events);

  /// The bytes held back have waited long enough: a lone Esc is the Esc key, Esc and one
  /// character are those two keys (Alt and the key), anything longer is a sequence cut off
  /// and is dropped.
  void Flush(std::vector<InputEvent>* events);

  bool holding() const { return !held_.empty(); }

 private:
  void Decode(bool flushing, std::vector<InputEvent>* events);
  // How many bytes at the start of `bytes` make one thing (its event appended, if it has one),
  // or 0 when the bytes may be the start of a longer one and more are to come.
  size_t DecodeEscape(std::string_view bytes, bool flushing, std::vector<InputEvent>* events) const;
  size_t DecodeCharacter(std::string_view bytes, bool flushing,
                         std::vector<InputEvent>* events) const;

  std::vector<KeySequence> described_;  // the terminal's own, before the common ones
  std::string held_;
};

}  // namespace app

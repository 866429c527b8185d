// The monochrome display adapter's attribute rules.
#include "app/render/monochrome.h"

namespace app {

// Masks the intensity and blink bits off before matching colours, so 89h still has foreground 1 on
// background 0: underlined, bright and blinking.
MonochromeLook MonochromeLookOf(uint8_t attribute) {
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  MonochromeLook look;
  look.bright = (attribute & 0x08) != 0;
  look.blink = (attribute & 0x80) != 0;
  if (foreground == 0 && background == 0) {
    look.visible = false;
  } else if (foreground == 0 && background == 7) {
    look.reverse = true;
  } else if (foreground == 1 && background == 0) {
    look.underline = true;
  }
  return look;
}

}  // namespace app

// The monochrome monitor's view of attribute bytes.
#include "app/render/monochrome.h"

#include <gtest/gtest.h>

namespace {

using app::MonochromeLook;

TEST(MonochromeTest, AttributesLookAsOnAMonochromeMonitor) {
  struct Case {
    uint8_t attribute;
    MonochromeLook look;
  };
  const Case cases[] = {
      {0x07, {}},                                   // normal
      {0x0F, {.bright = true}},                     // intense
      {0x01, {.underline = true}},                  // underlined
      {0x09, {.underline = true, .bright = true}},  // intense underlined
      {0x70, {.reverse = true}},                    // reverse video
      {0xF0, {.reverse = true, .blink = true}},     // reverse, blinking
      {0x87, {.blink = true}},                      // blinking normal text
      {0x00, {.visible = false}},                   // the four invisible ones
      {0x08, {.visible = false, .bright = true}},
      {0x80, {.visible = false, .blink = true}},
      {0x88, {.visible = false, .bright = true, .blink = true}},
      {0x1F, {.bright = true}},  // a colour attribute: normal text on black
      {0x4E, {.bright = true}},
      {0x11, {}},  // underline needs a black background
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::MonochromeLookOf(c.attribute), c.look) << std::hex << int{c.attribute};
  }
}

}  // namespace

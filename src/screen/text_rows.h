// Switching an EGA or VGA text screen between 25 rows and its 8-line-font height, and
// blanking the screen from the cursor to the end of the 25th row.
#pragma once

#include <cstdint>

#include "pc/platform.h"

namespace screen {

/// 25, or 43/50 (43 rows on an EGA, 50 on a VGA), on an EGA or VGA with an enhanced colour
/// display; any other adapter or row count leaves the screen unchanged.
void SetTextRows(pc::Platform& platform, int16_t rows);

/// Writes blanks in the colour under the cursor from the cursor to the end of row 25 (from
/// 0: row 24) of the active page; the cursor does not move. Below row 25 nothing is written.
void ClearToEnd(pc::Platform& platform);

}  // namespace screen

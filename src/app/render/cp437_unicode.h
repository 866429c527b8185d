// Code page 437 as Unicode: the characters a display shows for each byte of the emulated
// screen, the control-range glyphs included, and the way back for typed characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// The Unicode character of a code page 437 byte (01h is U+263A, 7Fh U+2302, ...); code 0
/// gives U+0000, which displays show as a blank.
char32_t Cp437ToUnicode32(uint8_t code);

/// The code page 437 byte that shows `character`, if there is one (U+0000 and the ASCII
/// controls map to themselves, so typed control keys pass through).
std::optional<uint8_t> UnicodeToCp437(char32_t character);

/// Appends `character` to `out` as UTF-8.
void AppendUtf8(char32_t character, std::string& out);

/// Decodes the UTF-8 character at `text[*at]` into `*character` and moves `*at` past it;
/// false, with `*at` unchanged, for a malformed or cut-off sequence.
bool DecodeUtf8(std::string_view text, size_t* at, char32_t* character);

}  // namespace app

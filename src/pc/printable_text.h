// User-supplied text (paths, option values, names) made safe to show in a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace pc {

/// `text` as it may stand in a one-line message on a terminal: printable ASCII and
/// well-formed UTF-8 stay as they are; every control byte (00h-1Fh, 7Fh), every byte of a
/// C1 control character (U+0080-U+009F) and every byte that is not part of a well-formed
/// UTF-8 sequence is shown as \xNN. The result holds no byte that a terminal acts on, and
/// applying the function again changes nothing.
std::string PrintableText(std::string_view text);

}  // namespace pc

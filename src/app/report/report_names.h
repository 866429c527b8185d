// Names as report text: the bytes of a name on the medium written reversibly in UTF-8, code
// page 437 text as UTF-8, and the names of the errors the survey meets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

/// A name from the medium (or a path of them) as report text, one that gives its bytes back:
/// valid UTF-8 as it is, except that a backslash is written as two; every other byte as the
/// four characters \xNN (upper-case hex digits). So "a\xFF" (five characters) is written
/// "a\\xFF", and "a" with the byte FFh "a\xFF".
std::string EscapedName(std::string_view bytes);

/// Code page 437 text (a DOS name or path) as UTF-8.
std::string Cp437Text(std::string_view text);

/// The name of an ErrorCode that the analyser's services write: a critical-error code (1 to
/// 15) as the DOS table names it ("data error", "general failure"), 256 + n as DOS error n
/// ("access denied", "path not found"); "error code N" for any other.
std::string ErrorCodeName(int16_t error_code);

/// The DOS name that a directory's failed host read `error_number` is reported under when the
/// analyser itself met no error there: "access denied" where permission was refused, "data
/// error" for an I/O error (as the drives raise it), "sector not found" for a medium that
/// ended early (no errno), else "general failure".
std::string DosNameOfHostError(int error_number);

}  // namespace app

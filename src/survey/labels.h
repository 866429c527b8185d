// Directory display labels: the 22-cell tree-style text of each DirectoryTable entry, built
// from its relativePath by splitting it at backslashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace survey {

/// Cells of a stored label.
inline constexpr std::size_t kLabelWidth = 22;
/// Code page 437 line characters of the labels.
inline constexpr char kHorizontalLine = '\xC4';  // "─"
inline constexpr char kCornerUpRight = '\xC0';   // "└"

/// Finds field `n` (only its low 8 bits count; fields count from 1) of `text` split at the
/// first character of `delimiter`. Sets `start` to the field's first position (from 1) and
/// `length` to its characters. With fewer fields than n: start = text length + 1, length 0.
/// An empty delimiter: length -1, start unchanged.
void FindField(const std::string& text, const std::string& delimiter, int16_t n, int16_t& start,
               int16_t& length);

/// Rebuilds `label` from its backslash field `variant` (2 or 3) as a level-3 or level-4
/// branch: five or nine blanks, the corner, the field, then 21 or 17 line characters. A field
/// that is missing or empty leaves the label as it is.
void ApplyBranchLabel(std::string& label, int16_t variant);

/// `cells` line characters.
std::string LineCells(std::size_t cells);
/// `blanks` blanks, the corner and one line character: where a branch hangs.
std::string BranchStart(std::size_t blanks);

}  // namespace survey

// Directory tree collection: the ReadDirTree walk, which writes one TreeRecord per directory
// below a starting directory in depth-first pre-order, and the unpacking of those records
// into each table entry's nameLevel and relativePath.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dos/library.h"
#include "survey/run_state.h"

namespace survey {

/// The deepest level the walk records; directories below a level-64 directory are not
/// entered, since the walk keeps one count per level for 64 levels.
inline constexpr int16_t kMaxLevel = 64;
/// The longest starting path, its zero byte included.
inline constexpr std::size_t kMaxPathLength = 65;

/// Walks every directory below `path` (zero-terminated; it may start with a drive letter and
/// a colon), depth first in the file system's listing order, and writes one record per
/// directory into `records`, never more than `maxRecords`. Hidden and system directories are
/// not walked, nor is a directory that DOS cannot enter by path. On success sets `count` and
/// `errorCode` 0; a tree with more directories than the buffer holds stops there and still
/// succeeds, with count = maxRecords. Otherwise `errorCode` is -1 for a path over 65 characters or
/// the code of the operation that failed, and `count` is left alone. The current drive and
/// directory are put back on every way out; when that fails after a whole walk (the start
/// directory is gone, its drive no longer answers), `count` is set, as the records are sound,
/// and `errorCode` is the code of the request that failed.
/// What the walk passed over, for a caller that asks (none of it changes the walk).
struct WalkLimits {
  bool bufferFull = false;  // it met a directory that the buffer had no room for
  int32_t pathTooLong = 0;  // directories not entered: their path would pass DOS's limit
};

/// When `limits` is given, it receives what the walk passed over.
void ReadDirTree(dos::Library& library, const std::string& path, int16_t maxRecords,
                 TreeRecord* records, int16_t& count, int16_t& errorCode,
                 WalkLimits* limits = nullptr);

/// The record's 12-byte name followed by the number text of its level: "DOS          2".
std::string NameLevel(const TreeRecord& record);

/// The path of every entry relative to the root, built from its nameLevel in table order:
/// the bare name (nameLevel's 12-byte name without its padding blanks) behind the paths of
/// its ancestors, which the pre-order of the table always puts before it. Level 1 is the bare
/// name itself.
void BuildRelativePaths(std::span<const std::string> nameLevel,
                        std::span<std::string> relativePath);

}  // namespace survey

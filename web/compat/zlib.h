// The gzip-file calls of the font loader over plain reads: the browser edition hands the fonts
// in already decompressed (the browser's DecompressionStream), and has no zlib of its own.
#pragma once

#include <cstdio>

using gzFile = std::FILE*;
inline constexpr int Z_OK = 0;

inline gzFile gzopen(const char* path, const char* mode) {
  return std::fopen(path, mode);
}
inline int gzread(gzFile file, void* buffer, unsigned size) {
  const size_t got = std::fread(buffer, 1, size, file);
  return std::ferror(file) ? -1 : static_cast<int>(got);
}
inline const char* gzerror(gzFile file, int* status) {
  *status = std::ferror(file) ? -1 : Z_OK;
  return "the file cannot be read";
}
inline int gzclose_r(gzFile file) {
  return std::fclose(file) == 0 ? Z_OK : -1;
}

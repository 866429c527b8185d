// Inflating a gzip stream into an image store.
#include "app/source/gzip_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/source/format_libraries.h"

namespace app {
namespace {

constexpr size_t kChunkBytes = 256 * 1024;
constexpr int kGzipWindow = 15 + 16;  // the largest window, a gzip header and trailer
constexpr uint8_t kGzipFirstByte = 0x1f;

/// A zlib stream, ended however the expansion ends.
struct Inflater {
  // Zeroed, so that zlib uses its default allocators and sees no input yet.
  z_stream stream{};
  // Set only after inflateInit2_ succeeds, so inflateEnd is not called on a stream that was never
  // set up.
  bool started = false;
  ~Inflater() {
    if (started) Inflate().inflateEnd(&stream);
  }
};

}  // namespace

bool ExpandGzip(pc::Disk& disk, const StoreLimits& limits, std::unique_ptr<pc::FileDisk>* image,
                std::string* error) {
  std::string reason;
  if (!LoadLibraryTable<InflateLibrary>(&reason)) {
    *error = ": " + reason;
    return false;
  }
  Inflater inflater;
  z_stream& stream = inflater.stream;
  if (Inflate().inflateInit2_(&stream, kGzipWindow, ZLIB_VERSION, sizeof stream) != Z_OK) {
    *error = ": zlib cannot start";
    return false;
  }
  inflater.started = true;
  ImageStore store(limits);
  std::vector<uint8_t> in(kChunkBytes), out(kChunkBytes);
  uint64_t offset = 0;
  bool member_ended = false;
  for (;;) {
    // Refilled only when used up: bytes left after a member's end are the start of the next one,
    // and a full output buffer leaves input for another pass.
    if (stream.avail_in == 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(in.size(), disk.size() - offset));
      if (n == 0) break;
      pc::DiskError failure;
      if (!disk.Read(offset, n, in.data(), &failure)) {
        *error = std::string(" cannot be read: ") + std::strerror(failure.error_number);
        return false;
      }
      offset += n;
      stream.next_in = in.data();
      stream.avail_in = static_cast<uInt>(n);
    }
    if (member_ended) {
      // The refill above guarantees at least one byte here. inflateReset keeps the input pointers,
      // so the next member goes on from this byte.
      if (stream.next_in[0] != kGzipFirstByte) break;  // what follows is no member
      Inflate().inflateReset(&stream);
      member_ended = false;
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = Inflate().inflate(&stream, Z_NO_FLUSH);
    // Stored before the status is looked at, because the call that returns Z_STREAM_END can also
    // deliver the last bytes.
    const size_t produced = out.size() - stream.avail_out;
    if (produced > 0 && !store.Append(out.data(), produced, &reason)) {
      *error = ": " + reason;
      return false;
    }
    if (status == Z_STREAM_END) {
      member_ended = true;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {  // Z_BUF_ERROR: more input wanted
      *error = std::string(" is damaged: ") + (stream.msg != nullptr ? stream.msg : "zlib error");
      return false;
    }
  }
  // Input may run out only between members; an empty disk ends here too, since no member has
  // ended.
  if (!member_ended) {
    *error = " is truncated or damaged: its data ends early";
    return false;
  }
  *image = store.Finish(&reason);
  if (*image == nullptr) *error = ": " + reason;
  return *image != nullptr;
}

}  // namespace app

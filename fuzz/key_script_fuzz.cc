// libFuzzer target: key scripts and whole command lines. A script gives one-byte keys or NUL
// and a scan code; a refused script or command line says why in one printable line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/key_script.h"
#include "app/options.h"
#include "pc/printable_text.h"

namespace {

void CheckReason(const std::string& error) {
  if (error.empty() || error != pc::PrintableText(error)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> keys;
  std::string error;
  if (app::ParseKeyScript(input, &keys, &error)) {
    for (const std::string& key : keys) {
      if (!(key.size() == 1 || (key.size() == 2 && key[0] == '\0'))) __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();
  }

  // The same bytes as a command line, its arguments split at NUL bytes.
  std::vector<std::string> args;
  for (size_t start = 0; start <= input.size();) {
    size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  app::Options options;
  error.clear();
  if (!app::ParseOptions(args, &options, &error)) CheckReason(error);
  error.clear();
  if (!app::ParseOptions({"--keys", std::string(input)}, &options, &error)) CheckReason(error);
  return 0;
}

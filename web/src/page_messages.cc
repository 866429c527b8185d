// The messages as JavaScript in the worker: postMessage to the page, and a promise that the
// worker's key handler (worker.js) resolves.
#include "page_messages.h"

#include <emscripten.h>

#include <cstdlib>

namespace web {
namespace {

EM_JS(void, PostText, (const char* type, const char* text, int size),
      { postMessage({type : UTF8ToString(type), text : UTF8ToString(text, size)}); });

EM_JS(void, PostFrame, (const uint32_t* lit, const uint32_t* unlit, int width, int height), {
  const bytes = width * height * 4;
  const message = {
    type : "frame",
    width : width,
    height : height,
    lit : HEAPU8.slice(lit, lit + bytes).buffer,
    unlit : unlit ? HEAPU8.slice(unlit, unlit + bytes).buffer : null
  };
  postMessage(message, message.unlit ? [ message.lit, message.unlit ] : [message.lit]);
});

// The keys come as one key script, in memory that the caller frees.
EM_ASYNC_JS(char*, NextKeys, (), {
  const keys = await self.dirsurveyNextKeys();
  const size = lengthBytesUTF8(keys) + 1;
  const text = _malloc(size);
  stringToUTF8(keys, text, size);
  return text;
});

}  // namespace

void PostToPage(const char* type, const std::string& text) {
  PostText(type, text.data(), static_cast<int>(text.size()));
}

void PostFrameToPage(const uint32_t* lit, const uint32_t* unlit, int width, int height) {
  PostFrame(lit, unlit, width, height);
}

std::string WaitForKeys() {
  char* keys = NextKeys();
  std::string script(keys);
  std::free(keys);
  return script;
}

}  // namespace web

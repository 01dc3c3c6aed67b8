#pragma once
// Reads an image from the system clipboard as PNG: {"mime":"image/png","base64":...}, or null
// when the clipboard holds no image.
#include "native/bridge/answer.hpp"

#include <functional>

namespace brisel::shell {

// UI thread; `done` is called once on the UI thread.
void readClipboardImage(std::function<void(Answer)> done);

}  // namespace brisel::shell

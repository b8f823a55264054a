// Whether a picture file really decodes, for pictures from outside (downloads): the header of a
// PNG or JPEG says little, so every row is decoded with the libraries the renderer's own reader
// stands on (libpng, libjpeg), one row in memory at a time. Needs no window and no renderer.
#pragma once

#include <string>

#include "engine/Texture.h"

namespace eng {

// True when the file is a PNG or JPEG picture whose every row decodes and whose size is within
// maxWidth x maxHeight; `info` then holds its size. Otherwise false, with the reason in `why`.
// A size past the bound is refused from the header, before any row is decoded.
bool decodesAsPicture(const std::string& fullPath, int maxWidth, int maxHeight, ImageInfo* info = nullptr,
                      std::string* why = nullptr);

}  // namespace eng

// Pictures for tests of what comes from outside: real PNG files of any size, and files that only
// look like pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testpictures {

// A PNG of w x h that decodes, in a flat colour, with `padding` bytes after its end (a picture
// that is large on disk and still a picture).
inline std::string png(int w, int h, size_t padding = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0x80);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    out.append(padding, '\0');
    return out;
}

// The signature and a header chunk claiming w x h, then `rest` bytes of nothing: it passes a
// header check and decodes to no picture.
inline std::string pngHeaderOnly(uint32_t w, uint32_t h, size_t rest = 0) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&s](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    be32(13);
    s += "IHDR";
    be32(w);
    be32(h);
    s += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);  // a checksum that is not one
    s.append(rest, '\0');
    return s;
}

}  // namespace testpictures

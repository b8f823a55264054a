/*
 * Checks a picture in two stages. decodesAsPicture() reads the header with readImageInfo(), turns
 * away sizes past the bound, then opens the file and hands it to decodePng() or decodeJpeg(),
 * which read it from the start and overwrite a single row buffer with row after row. Library
 * errors jump back to the setjmp in the decoder, where the reason is written to `why`, the memory
 * is freed and false is returned. The caller owns the FILE and closes it on both outcomes.
 */
#include "engine/PictureCheck.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After <cstdio>: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>
#include <png.h>

namespace eng {

namespace {

// libpng and libjpeg report errors by longjmp: the functions that set the jump hold no object
// with a destructor, and their buffers are plain malloc'd memory freed on both ways out.

struct PngFail {
    // Empty until pngError() fills it, so an empty message in the failure branch means
    // png_create_info_struct() returned null.
    char message[200] = {};
};

// libpng requires that an error handler not return, so this one copies the text (cut to 199
// characters) and jumps to the setjmp in decodePng().
void pngError(png_structp png, png_const_charp msg) {
    auto* fail = static_cast<PngFail*>(png_get_error_ptr(png));
    std::snprintf(fail->message, sizeof fail->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

bool decodePng(std::FILE* f, int maxW, int maxH, ImageInfo& info, char* why, size_t whySize) {
    PngFail fail;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &fail, pngError, pngWarning);
    if (!png) {
        std::snprintf(why, whySize, "cannot start the PNG reader");
        return false;
    }
    png_infop pinfo = png_create_info_struct(png);
    // Set after setjmp and read after a longjmp: without volatile its value would be indeterminate
    // there and free() could get a wrong pointer.
    png_bytep volatile row = nullptr;
    if (!pinfo || setjmp(png_jmpbuf(png))) {
        std::snprintf(why, whySize, "PNG does not decode: %s", fail.message[0] ? fail.message : "no memory");
        std::free(row);
        png_destroy_read_struct(&png, pinfo ? &pinfo : nullptr, nullptr);
        return false;
    }
    png_init_io(png, f);
    // Must come before png_read_info(), so that an oversized header becomes a libpng error there.
    png_set_user_limits(png, static_cast<png_uint_32>(maxW), static_cast<png_uint_32>(maxH));
    png_read_info(png, pinfo);
    info.format = ImageFormat::PNG;
    info.width = static_cast<int>(png_get_image_width(png, pinfo));
    info.height = static_cast<int>(png_get_image_height(png, pinfo));
    // Gives 7 passes for an interlaced PNG and 1 otherwise; a 10-row interlaced picture therefore
    // takes 70 png_read_row() calls.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, pinfo);
    row = static_cast<png_bytep>(std::malloc(png_get_rowbytes(png, pinfo)));
    // Jumps to the cleanup above, where free() of the null row does nothing.
    if (!row) png_error(png, "no memory for one row");
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < info.height; ++y) png_read_row(png, row, nullptr);
    // Reads the chunks after the pixel data up to the end marker, so a file broken off there fails
    // too.
    png_read_end(png, nullptr);
    std::free(row);
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return true;
}

struct JpegFail {
    // Must stay the first member: the handlers get a pointer to pub and cast it to the whole
    // JpegFail.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1); }
// A warning ("premature end of data") means rows were made up: that is no picture either.
void jpegMessage(j_common_ptr c, int level) {
    // Negative levels are warnings; zero and above are trace messages, which are dropped.
    if (level < 0) std::longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1);
}

bool decodeJpeg(std::FILE* f, int maxW, int maxH, ImageInfo& info, char* why, size_t whySize) {
    jpeg_decompress_struct cinfo;
    JpegFail fail;
    // Fills in the default handlers, so the two replacements must follow it; format_message stays
    // the library's own.
    cinfo.err = jpeg_std_error(&fail.pub);
    fail.pub.error_exit = jpegError;
    fail.pub.emit_message = jpegMessage;
    JSAMPROW volatile row = nullptr;
    if (setjmp(fail.jump)) {
        char text[JMSG_LENGTH_MAX] = {};
        fail.pub.format_message(reinterpret_cast<j_common_ptr>(&cinfo), text);
        std::snprintf(why, whySize, "JPEG does not decode: %s", text);
        std::free(row);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    info.format = ImageFormat::JPEG;
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    if (info.width > maxW || info.height > maxH) {
        std::snprintf(why, whySize, "JPEG of %dx%d is larger than %dx%d", info.width, info.height, maxW, maxH);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // The output size is set by jpeg_start_decompress(), so the row can't be allocated earlier.
    row = static_cast<JSAMPROW>(std::malloc(size_t(cinfo.output_width) * size_t(cinfo.output_components)));
    if (!row) {
        std::snprintf(why, whySize, "no memory for one JPEG row");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // jpeg_read_scanlines() advances output_scanline itself, which is what ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    std::free(row);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool decodesAsPicture(const std::string& fullPath, int maxWidth, int maxHeight, ImageInfo* info, std::string* why) {
    ImageInfo header;
    std::string reason;
    if (!readImageInfo(fullPath, header, &reason)) {
        if (why) *why = reason;
        return false;
    }
    if (header.width > maxWidth || header.height > maxHeight) {
        if (why)
            *why = "a picture of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                   " is larger than " + std::to_string(maxWidth) + "x" + std::to_string(maxHeight);
        return false;
    }
    std::FILE* f = std::fopen(fullPath.c_str(), "rbe");
    if (!f) {
        if (why) *why = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    ImageInfo decoded;
    char message[300] = {};
    const bool ok = header.format == ImageFormat::PNG ? decodePng(f, maxWidth, maxHeight, decoded, message, sizeof message)
                                                      : decodeJpeg(f, maxWidth, maxHeight, decoded, message, sizeof message);
    std::fclose(f);
    if (!ok) {
        if (why) *why = message;
        return false;
    }
    // Written only on success, so a failed check leaves the caller's `info` untouched.
    if (info) *info = decoded;
    return true;
}

}  // namespace eng

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "foundation/ImagePixels.h"
#include "foundation/ImageRecord.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void FailDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// A file that ends early is a failure here, not grey padding; other warnings
// are ignored and nothing is printed.
void OnMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        FailDecode(info);
}

// Lives in memory across the jump, and frees what a failed decode left.
struct Decompressor {
    jpeg_decompress_struct info;
    ImageRecord out;
    ~Decompressor()
    {
        ImageFreeData(&out);
        jpeg_destroy_decompress(&info);
    }
};

}  // namespace

// Every JPEG comes out as RGB; colour spaces libjpeg cannot turn into RGB
// are refused.
bool ImageParseJPEG(ImageRecord* image, const void* source, size_t length)
{
    if (!image || !source || length < 4 || length > 0xFFFFFFFFu)
        return false;
    ErrorManager errors;
    Decompressor d;
    std::memset(&d.info, 0, sizeof(d.info));
    d.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = FailDecode;
    errors.base.emit_message = OnMessage;
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&d.info);
    // libjpeg's own buffers (a progressive image keeps all its coefficients)
    // stay within what one image may take.
    d.info.mem->max_memory_to_use = long(kImageMaxBytes);
    jpeg_mem_src(&d.info, static_cast<const unsigned char*>(source), static_cast<unsigned long>(length));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return false;
    if (!ImageJPEGSizeFits(d.info.image_width, d.info.image_height, length))
        return false;
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3 || !ImageAllocPixels(&d.out, d.info.output_width, d.info.output_height, IMAGE_RGB24))
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.out.pixels + size_t(d.info.output_scanline) * d.out.rowBytes;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    ImageFreeData(image);
    *image = d.out;
    d.out = ImageRecord();
    return true;
}

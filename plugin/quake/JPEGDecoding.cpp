// libjpeg over an image held in memory. A fatal libjpeg error leaves through
// longjmp back into the decode in progress, which then frees its state and
// reports failure: libjpeg's default handler would end the program. Only
// plain data lives between setjmp and longjmp, and everything that changes
// after setjmp is kept in the context record, not in locals.
#include "plugin/quake/ImageDecoding.h"

#include "editor/sdk/RTexture.h"
#include "foundation/ImagePixels.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace {

// No larger block could ever be resident in the renderer's texture partition.
constexpr uint64_t kMaxBlockBytes = uint64_t(kTexturePartitionSize);

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

struct JpegContext {
    jpeg_error_mgr err;
    jmp_buf escape;
    jpeg_source_mgr src;
    const JOCTET* data;
    size_t length;
    bool endSupplied;
    unsigned char* pixels;
    JSAMPROW* rows;
};

JpegContext* ContextOf(j_common_ptr cinfo) { return static_cast<JpegContext*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo) { std::longjmp(ContextOf(cinfo)->escape, 1); }
void OutputMessage(j_common_ptr) {}
void EmitMessage(j_common_ptr, int) {}

void ResetErrorMgr(j_common_ptr cinfo)
{
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

void MemInitSource(j_decompress_ptr cinfo)
{
    JpegContext* c = ContextOf(reinterpret_cast<j_common_ptr>(cinfo));
    c->src.next_input_byte = c->data;
    c->src.bytes_in_buffer = c->length;
    c->endSupplied = false;
}

// Past the end of the data the decoder sees an end-of-image marker, so a cut
// image finishes instead of reading beyond the buffer.
boolean MemFillInput(j_decompress_ptr cinfo)
{
    JpegContext* c = ContextOf(reinterpret_cast<j_common_ptr>(cinfo));
    c->src.next_input_byte = kEndOfImage;
    c->src.bytes_in_buffer = 2;
    c->endSupplied = true;
    return TRUE;
}

void MemSkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    JpegContext* c = ContextOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (size_t(count) < c->src.bytes_in_buffer) {
        c->src.next_input_byte += count;
        c->src.bytes_in_buffer -= size_t(count);
    } else {
        MemFillInput(cinfo);
    }
}

void MemTermSource(j_decompress_ptr) {}

void Attach(jpeg_decompress_struct* cinfo, JpegContext* c, const unsigned char* data, size_t length)
{
    // A zeroed record makes jpeg_destroy_decompress safe before creation.
    std::memset(cinfo, 0, sizeof(*cinfo));
    std::memset(c, 0, sizeof(*c));
    cinfo->err = jpeg_std_error(&c->err);
    c->err.error_exit = ErrorExit;
    c->err.output_message = OutputMessage;
    c->err.emit_message = EmitMessage;
    c->err.reset_error_mgr = ResetErrorMgr;
    c->data = data;
    c->length = length;
    cinfo->client_data = c;
}

void InstallSource(jpeg_decompress_struct* cinfo, JpegContext* c)
{
    c->src.init_source = MemInitSource;
    c->src.fill_input_buffer = MemFillInput;
    c->src.skip_input_data = MemSkipInput;
    c->src.resync_to_restart = jpeg_resync_to_restart;
    c->src.term_source = MemTermSource;
    cinfo->src = &c->src;
}

// libjpeg's own buffers (a progressive image keeps all its coefficients)
// stay within what one texture may take.
void LimitMemory(jpeg_decompress_struct* cinfo) { cinfo->mem->max_memory_to_use = long(kMaxBlockBytes); }

// The editor's own bound for JPEG data, so both readers take the same
// images; the renderer's partition bounds the block as well.
bool SizeFitsData(uint64_t width, uint64_t height, size_t length)
{
    return ImageJPEGSizeFits(width, height, length) && width * height * 3 <= kMaxBlockBytes;
}

} // namespace

void JPEG_ReadSize(int* width, const unsigned char* data, int* height, size_t length, bool* cutShort)
{
    if (cutShort)
        *cutShort = false;
    if (!data || length == 0)
        return;
    jpeg_decompress_struct cinfo;
    JpegContext c;
    Attach(&cinfo, &c, data, length);
    if (setjmp(c.escape)) {
        // The data ended before the headers did: more of it may hold them.
        if (cutShort)
            *cutShort = ContextOf(reinterpret_cast<j_common_ptr>(&cinfo))->endSupplied;
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_create_decompress(&cinfo);
    LimitMemory(&cinfo);
    InstallSource(&cinfo, &c);
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        *width = int(cinfo.image_width);
        *height = int(cinfo.image_height);
    }
    jpeg_destroy_decompress(&cinfo);
}

bool JPEG_DecodeToRGB(int* height, int* width, unsigned char** pixels,
                      const unsigned char* data, size_t length)
{
    if (!data || length == 0)
        return false;
    jpeg_decompress_struct cinfo;
    JpegContext c;
    Attach(&cinfo, &c, data, length);
    if (setjmp(c.escape)) {
        JpegContext* failed = ContextOf(reinterpret_cast<j_common_ptr>(&cinfo));
        std::free(failed->rows);
        std::free(failed->pixels);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    LimitMemory(&cinfo);
    InstallSource(&cinfo, &c);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK
        || cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK
        || !SizeFitsData(cinfo.image_width, cinfo.image_height, length)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    // The block holds three bytes a pixel, so grey images are widened to RGB.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t w = cinfo.output_width, h = cinfo.output_height;
    if (cinfo.output_components != 3 || !SizeFitsData(w, h, length)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    c.pixels = static_cast<unsigned char*>(std::malloc(w * h * 3));
    c.rows = static_cast<JSAMPROW*>(std::malloc(h * sizeof(JSAMPROW)));
    if (!c.pixels || !c.rows) {
        std::free(c.rows);
        std::free(c.pixels);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    for (size_t i = 0; i < h; ++i)
        c.rows[i] = c.pixels + i * w * 3;
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, c.rows + cinfo.output_scanline, JDIMENSION(h - cinfo.output_scanline));
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(c.rows);
    *pixels = c.pixels;
    *width = int(w);
    *height = int(h);
    return true;
}

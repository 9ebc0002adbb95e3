#include "plugin/tests/TextureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

namespace fixtures {

void PutLe32(Bytes& b, size_t at, int32_t v)
{
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(u >> (8 * i));
}

void AppendLe32(Bytes& b, int32_t v)
{
    b.resize(b.size() + 4);
    PutLe32(b, b.size() - 4, v);
}

void AppendName(Bytes& b, const std::string& name, size_t field)
{
    for (size_t i = 0; i < field; ++i)
        b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

uint8_t MiptexIndex(int x, int y, int seed) { return uint8_t((x + 3 * y + seed) & 255); }

Bytes Miptex(const std::string& name, int w, int h, int seed)
{
    Bytes b;
    AppendName(b, name, 16);
    AppendLe32(b, w);
    AppendLe32(b, h);
    int32_t offset = 40;
    for (int level = 0; level < 4; ++level) {
        AppendLe32(b, offset);
        offset += (w >> level) * (h >> level);
    }
    for (int level = 0; level < 4; ++level)
        for (int y = 0; y < (h >> level); ++y)
            for (int x = 0; x < (w >> level); ++x)
                b.push_back(MiptexIndex(x << level, y << level, seed));
    return b;
}

Bytes Bsp(const std::vector<Bytes>& miptex)
{
    // Version, 15 lumps of (offset, length); only the texture lump (2) is filled.
    Bytes b(4 + 15 * 8, 0);
    PutLe32(b, 0, 29);
    Bytes lump;
    AppendLe32(lump, int32_t(miptex.size()));
    lump.resize(4 + 4 * miptex.size());
    for (size_t i = 0; i < miptex.size(); ++i) {
        if (miptex[i].empty()) {
            PutLe32(lump, 4 + 4 * i, -1);
            continue;
        }
        PutLe32(lump, 4 + 4 * i, int32_t(lump.size()));
        lump.insert(lump.end(), miptex[i].begin(), miptex[i].end());
    }
    PutLe32(b, 20, int32_t(b.size()));
    PutLe32(b, 24, int32_t(lump.size()));
    b.insert(b.end(), lump.begin(), lump.end());
    return b;
}

Bytes Pack(const std::vector<PackFile>& files)
{
    Bytes b = {'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes directory;
    for (const PackFile& f : files) {
        AppendName(directory, f.name, 56);
        AppendLe32(directory, int32_t(b.size()));
        AppendLe32(directory, int32_t(f.data.size()));
        b.insert(b.end(), f.data.begin(), f.data.end());
    }
    PutLe32(b, 4, int32_t(b.size()));
    PutLe32(b, 8, int32_t(directory.size()));
    b.insert(b.end(), directory.begin(), directory.end());
    return b;
}

Bytes Wad2(const std::vector<WadLump>& lumps)
{
    Bytes b = {'W', 'A', 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes directory;
    for (const WadLump& l : lumps) {
        AppendLe32(directory, int32_t(b.size()));
        AppendLe32(directory, int32_t(l.data.size()));
        AppendLe32(directory, int32_t(l.data.size()));
        directory.push_back(uint8_t(l.type));
        directory.push_back(0);
        directory.push_back(0);
        directory.push_back(0);
        AppendName(directory, l.name, 16);
        b.insert(b.end(), l.data.begin(), l.data.end());
    }
    PutLe32(b, 4, int32_t(lumps.size()));
    PutLe32(b, 8, int32_t(b.size()));
    b.insert(b.end(), directory.begin(), directory.end());
    return b;
}

Bytes Tga(int type, int bits, int descriptor, int w, int h, const Bytes& stored, int idLength)
{
    Bytes b(18, 0);
    b[0] = uint8_t(idLength);
    b[2] = uint8_t(type);
    b[12] = uint8_t(w);
    b[13] = uint8_t(w >> 8);
    b[14] = uint8_t(h);
    b[15] = uint8_t(h >> 8);
    b[16] = uint8_t(bits);
    b[17] = uint8_t(descriptor);
    for (int i = 0; i < idLength; ++i)
        b.push_back(uint8_t('i'));
    if (type != 10) {
        b.insert(b.end(), stored.begin(), stored.end());
        return b;
    }
    // Runs of equal pixels become run packets, everything else raw packets.
    const size_t px = size_t(bits / 8), count = stored.size() / px;
    auto same = [&](size_t a, size_t c) { return std::memcmp(&stored[a * px], &stored[c * px], px) == 0; };
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            b.push_back(uint8_t(0x80 | (run - 1)));
            b.insert(b.end(), stored.begin() + long(i * px), stored.begin() + long((i + 1) * px));
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        b.push_back(uint8_t(raw - 1));
        b.insert(b.end(), stored.begin() + long(i * px), stored.begin() + long((i + raw) * px));
        i += raw;
    }
    return b;
}

Bytes Jpeg(int w, int h, int components, const Bytes& pixels, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&pixels[size_t(cinfo.next_scanline) * size_t(w * components)]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes result(out, out + outSize);
    std::free(out);
    return result;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-textures-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const Bytes& data) const
{
    std::string path = m_path + "/" + name;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

} // namespace fixtures

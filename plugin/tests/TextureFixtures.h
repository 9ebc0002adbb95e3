#pragma once
// Builders for the archive and image fixtures of the texture tests: miptex,
// BSP texture lumps, PACK and WAD2 archives, TGA and JPEG images, all made
// here from generated pixels.
#include "editor/sdk/SysServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

void PutLe32(Bytes& b, size_t at, int32_t v);
void AppendLe32(Bytes& b, int32_t v);
void AppendName(Bytes& b, const std::string& name, size_t field);

// A miptex of w x h whose level-0 index at (x, y) is (x + 3 y + seed) & 255,
// with its four mip levels.
Bytes Miptex(const std::string& name, int w, int h, int seed = 0);
uint8_t MiptexIndex(int x, int y, int seed);

// A map whose texture lump holds the given miptex; an empty entry stands for
// a missing texture (offset -1).
Bytes Bsp(const std::vector<Bytes>& miptex);

struct PackFile {
    std::string name;
    Bytes data;
};
Bytes Pack(const std::vector<PackFile>& files);

struct WadLump {
    std::string name;
    char type;
    Bytes data;
};
Bytes Wad2(const std::vector<WadLump>& lumps);

// A TGA of the given type (2 or 10 compress with runs where pixels repeat),
// bits and descriptor over BGR(A) pixels stored in file order.
Bytes Tga(int type, int bits, int descriptor, int w, int h, const Bytes& storedPixels, int idLength = 0);

// A JPEG made by libjpeg's compressor: components 1 (grey), 3 (RGB) or 4 (CMYK).
Bytes Jpeg(int w, int h, int components, const Bytes& pixels, int quality = 95);

// A private folder for files of one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const Bytes& data) const;

private:
    std::string m_path;
};

Bytes ReadFile(const std::string& path);

// Keeps the console lines written while it lives.
class ConsoleRecorder : public ISysShell {
public:
    ConsoleRecorder() : m_previous(Sys_SetShell(this)) {}
    ~ConsoleRecorder() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char* text) override { m_text += text; }
    void RedrawWindows(int) override {}
    const std::string& Text() const { return m_text; }

private:
    ISysShell* m_previous;
    std::string m_text;
};

} // namespace fixtures

// Lists and decodes every texture of a Quake texture archive and reports the
// speed. Without arguments it generates a WAD2 of 2,000 textures of 64x64 to
// 256x256; given the path of a PACK or WAD2 file it measures that file.
#include "plugin/quake/CQuakePak.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void PutLe32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A WAD2 of count miptex lumps with sides of 64 to 256 in steps of 16.
std::vector<unsigned char> GenerateWad(int count)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> side(4, 16);
    std::vector<unsigned char> file(12, 0), directory;
    std::memcpy(file.data(), "WAD2", 4);
    for (int i = 0; i < count; ++i) {
        const int w = side(random) * 16, h = side(random) * 16;
        const size_t start = file.size();
        file.resize(start + 40);
        std::snprintf(reinterpret_cast<char*>(&file[start]), 16, "tex%05d", i);
        PutLe32(file, start + 16, uint32_t(w));
        PutLe32(file, start + 20, uint32_t(h));
        uint32_t offset = 40;
        for (int level = 0; level < 4; ++level) {
            PutLe32(file, start + 24 + 4 * size_t(level), offset);
            offset += uint32_t((w >> level) * (h >> level));
        }
        for (uint32_t k = 40; k < offset; ++k)
            file.push_back(uint8_t(random()));
        const size_t entry = directory.size();
        directory.resize(entry + 32, 0);
        PutLe32(directory, entry, uint32_t(start));
        PutLe32(directory, entry + 4, offset);
        PutLe32(directory, entry + 8, offset);
        directory[entry + 12] = 'D';
        std::snprintf(reinterpret_cast<char*>(&directory[entry + 16]), 16, "tex%05d", i);
    }
    PutLe32(file, 4, uint32_t(count));
    PutLe32(file, 8, uint32_t(file.size()));
    file.insert(file.end(), directory.begin(), directory.end());
    return file;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int Measure(const std::string& path)
{
    const double fileMB = double(std::filesystem::file_size(path)) / 1e6;
    const Clock::time_point t0 = Clock::now();
    CQuakePak pak;
    if (!pak.Open(path.c_str())) {
        std::fprintf(stderr, "wad_bench: '%s' is not a usable PACK or WAD2 file\n", path.c_str());
        return 1;
    }
    const Clock::time_point t1 = Clock::now();
    const int count = pak.GetCount();
    double storedMB = 0, decodedMB = 0;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0, b = 0;
        if (!pak.ReadPixels(nullptr, i, &pixels, &w, &h, &b)) {
            ++failed;
            continue;
        }
        storedMB += double(pak.GetEntrySize(i)) / 1e6;
        decodedMB += double(w) * h * b / 1e6;
        pak.FreePixels(nullptr, pixels);
    }
    const Clock::time_point t2 = Clock::now();
    const double list = Seconds(t0, t1), decode = Seconds(t1, t2);

    std::printf("%s: %s, %.2f MB, %d textures (%d failed to decode)\n", path.c_str(),
                pak.IsWad() ? "WAD2" : "PACK", fileMB, count, failed);
    std::printf("first names:");
    for (int i = 0; i < count && i < 8; ++i)
        std::printf(" %s", pak.GetEntries()[size_t(i)].name.c_str());
    std::printf("\n");
    std::printf("list:   %8.3f ms  %10.0f textures/s\n", list * 1e3, list > 0 ? count / list : 0.0);
    std::printf("decode: %8.3f ms  %10.0f textures/s  %8.1f MB/s stored  %8.1f MB/s RGB\n", decode * 1e3,
                decode > 0 ? count / decode : 0.0, decode > 0 ? storedMB / decode : 0.0,
                decode > 0 ? decodedMB / decode : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: wad_bench [file.pak | file.wad]\n");
        return 2;
    }
    if (argc == 2)
        return Measure(argv[1]);

    std::string path = (std::filesystem::temp_directory_path() / "wad_bench-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        std::perror("wad_bench: mkstemp");
        return 1;
    }
    close(fd);
    const std::vector<unsigned char> wad = GenerateWad(2000);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wad.data()), std::streamsize(wad.size()));
    const int result = Measure(path);
    std::filesystem::remove(path);
    return result;
}

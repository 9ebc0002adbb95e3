// Lists a Quake 3 pk3 of 2,000 textures and 50 shader scripts through the
// game's texture list, and makes the browser's first screen of thumbnails
// (the first 64 listed textures, 256 x 256: size, decoding and, on an EGL pbuffer
// context, the upload), reporting each time against its target (0.3 s and
// 0.2 s), and the same at a tenth of the size to show how the listing grows
// (within 12 times for ten times the archive).
//
// Given the path of a pk3 ("pk3_bench pak0.pk3") it lists that archive and
// decodes its first screen instead.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <GL/gl.h>

#include "editor/model/CShader.h"
#include "editor/render/RGL.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/tests/EglContext.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuake3Pak.h"
#include "plugin/quake/CQuake3ShaderTex.h"
#include "plugin/tests/Pk3Fixtures.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kFirstScreen = 64;
constexpr int kImageSide = 64;
// The images the first screen shows are of the games' usual size.
constexpr int kScreenImageSide = 256;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string Tga(int side, int seed)
{
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = char(side & 0xFF);
    b[13] = char(side >> 8);
    b[14] = char(side & 0xFF);
    b[15] = char(side >> 8);
    b[16] = 24;
    b[17] = 0x20;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            b.push_back(char(x + seed));
            b.push_back(char(y * 3));
            b.push_back(char((x ^ y) + seed));
        }
    return b;
}

// images textures, scripts scripts naming every second image as a shader.
bool MakeArchive(const std::string& path, int images, int scripts)
{
    std::vector<fixtures::Pk3Entry> entries;
    const int perScript = images / 2 / scripts;
    for (int s = 0; s < scripts; ++s) {
        std::string text;
        for (int k = 0; k < perScript; ++k) {
            const int i = 2 * (s * perScript + k);
            const std::string image = "textures/set" + std::to_string(i % 40) + "/img" + std::to_string(i);
            text += image + "\n{\n  qer_editorimage " + image + ".tga\n  { map $lightmap }\n  { map " + image +
                    ".tga\n    blendfunc filter }\n}\n";
        }
        entries.push_back({"scripts/set" + std::to_string(s) + ".shader", text});
    }
    for (int i = 0; i < images; ++i)
        entries.push_back({"textures/set" + std::to_string(i % 40) + "/img" + std::to_string(i) + ".tga",
                           Tga(i < 2 * kFirstScreen ? kScreenImageSide : kImageSide, i)});
    return fixtures::WritePk3(path, entries);
}

CQuakeGameSettings* g_settings = nullptr;
bool Apply(CQuakeGameSettings* settings, const char*, const char*)
{
    *settings = *g_settings;
    return true;
}

struct Result {
    int listed = 0;
    double listSeconds = 0;
    int decoded = 0;
    double screenSeconds = 0;
    int uploaded = 0;
    double uploadSeconds = 0;
};

bool g_gl = false;

Result Measure(const std::string& pk3)
{
    CQuake3Game game;
    CQuakeGameSettings settings{"", "", "", {}, {pk3.c_str()}};
    g_settings = &settings;
    CQuakeGame::SetConfigDialogRunner(&Apply);
    game.Configure();
    CQuakeGame::SetConfigDialogRunner(nullptr);

    Result r;
    const Clock::time_point listStart = Clock::now();
    CLinkedList<CShader>* list = game.GetTextureList();
    r.listSeconds = Seconds(listStart);
    for (CShader* t = list->head; t; t = t->next)
        ++r.listed;

    // What the browser does for each thumbnail before the upload: the size
    // and the decoded pixels of the shader's image.
    const Clock::time_point screenStart = Clock::now();
    int shown = 0;
    for (CShader* t = list->head; t && shown < kFirstScreen; t = t->next, ++shown) {
        auto* image = dynamic_cast<CQuake3Tex*>(static_cast<CQuake3ShaderTex*>(t)->GetImage());
        if (!image)
            continue;
        int w = 0, h = 0, b = 0;
        unsigned char* pixels = nullptr;
        CTextureFactory* source = image->GetSource();
        if (source->ReadInfo(image, image->GetIndex(), &w, &h, &b) &&
            source->ReadPixels(image, image->GetIndex(), &pixels, &w, &h, &b)) {
            ++r.decoded;
            source->FreePixels(image, pixels);
        }
    }
    r.screenSeconds = Seconds(screenStart);
    if (g_gl) {
        // The browser binds each thumbnail's texture, which decodes and uploads it.
        const Clock::time_point uploadStart = Clock::now();
        shown = 0;
        for (CShader* t = list->head; t && shown < kFirstScreen; t = t->next, ++shown) {
            r_glWanted.units[0].texture = t->GetGLTexture();
            R_glCommitState();
            r.uploaded += r_glWanted.units[0].texture && r_glWanted.units[0].texture->resident;
        }
        r_glWanted.units[0].texture = nullptr;
        R_glCommitState();
        glFinish();
        r.uploadSeconds = Seconds(uploadStart);
        for (CShader* t = list->head; t; t = t->next)
            t->ReleaseGLTexture();
    }
    return r;
}

void Report(const char* what, const Result& r)
{
    std::printf("%s: listed %d shaders in %.3f s (target 0.3 s: %s); first screen of %d thumbnails decoded in "
                "%.3f s (target 0.2 s: %s)\n",
                what, r.listed, r.listSeconds, r.listSeconds < 0.3 ? "met" : "missed", r.decoded,
                r.screenSeconds, r.screenSeconds < 0.2 ? "met" : "missed");
    if (g_gl)
        std::printf("%s: first screen of %d thumbnails decoded and uploaded in %.3f s (target 0.2 s: %s)\n", what,
                    r.uploaded, r.uploadSeconds, r.uploadSeconds < 0.2 ? "met" : "missed");
}
}  // namespace

int main(int argc, char** argv)
{
    EglContext context(64, 64);
    g_gl = context.IsValid() && context.MakeCurrent() && !R_glStartup();
    if (!g_gl)
        std::printf("no EGL context: the upload is not measured\n");
    if (argc > 1) {
        Report(argv[1], Measure(argv[1]));
        return 0;
    }
    char pattern[] = "/tmp/orvex-pk3-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string small = std::string(folder) + "/small.pk3", large = std::string(folder) + "/large.pk3";
    if (!MakeArchive(small, 200, 5) || !MakeArchive(large, 2000, 50)) {
        std::fprintf(stderr, "unable to write the archives\n");
        return 1;
    }
    // One untimed pass warms the file cache for both.
    Measure(small);
    Measure(large);
    const Result a = Measure(small);
    const Result b = Measure(large);
    Report("200 textures, 5 scripts", a);
    Report("2,000 textures, 50 scripts", b);
    const double ratio = a.listSeconds > 0 ? b.listSeconds / a.listSeconds : 0;
    std::printf("listing grows %.1f times for ten times the archive (linear within 12: %s)\n", ratio,
                ratio <= 12.0 ? "yes" : "no");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return 0;
}

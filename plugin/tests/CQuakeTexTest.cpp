// The Quake texture as the editor sees it: lazy size, renderer texture and
// raw copies, against a source that can be told to fail.
#include "editor/sdk/SysServices.h"
#include "editor/sdk/RTexture.h"
#include "plugin/quake/CBuffReader.h"
#include "plugin/quake/CQuakeTex.h"
#include "plugin/quake/CTextureFactory.h"
#include "plugin/tests/TextureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using fixtures::Bytes;

namespace {

class FakeSource : public CTextureFactory {
public:
    Bytes stored = fixtures::Miptex("wall", 32, 16);
    bool infoFails = false;
    int infoCalls = 0;
    int openReaders = 0;
    size_t readableBytes = SIZE_MAX;

    bool Open(const char*) override { return true; }
    bool Resolve(const std::vector<CTextureFactory*>&) override { return true; }
    int GetCount() override { return 1; }
    CShader* NewTexture(int i) override { return new CQuakeTex(this, i, "wall", "wall"); }
    CTexFile* OpenEntry(int i) override
    {
        if (i != 0)
            return nullptr;
        ++openReaders;
        return new CBuffReader(stored.data(), std::min(stored.size(), readableBytes));
    }
    int GetEntrySize(int i) override { return i == 0 ? int(stored.size()) : 0; }
    void CloseEntry(CTexFile* reader) override
    {
        --openReaders;
        delete reader;
    }
    bool ReadInfo(CTexture*, int, int* w, int* h, int* b) override
    {
        ++infoCalls;
        if (infoFails)
            return false;
        *w = 32;
        *h = 16;
        *b = 3;
        return true;
    }
    bool ReadPixels(CTexture*, int, unsigned char**, int*, int*, int*) override { return false; }
    void FreePixels(CTexture*, unsigned char*) override {}
};

bool OnUnloadedList(const RTex_s* t)
{
    for (RTex_s* r = r_glTextures.unloadedHead; r; r = r->next)
        if (r == t)
            return true;
    return false;
}

} // namespace

TEST(QuakeTex, SizeIsReadOnceAndAskedAgainAfterAFailure)
{
    FakeSource src;
    CQuakeTex tex(&src, 0, "wall", "wall");
    EXPECT_STREQ(tex.GetName(), "wall");
    EXPECT_STREQ(tex.GetDisplayName(), "wall");
    EXPECT_TRUE(tex.IsDisplayable());
    EXPECT_EQ(tex.Root(), nullptr);

    src.infoFails = true;
    int w = -1, h = -1;
    tex.GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    src.infoFails = false;
    tex.GetSize(&w, &h);
    tex.GetSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(src.infoCalls, 2);
    EXPECT_EQ(tex.GetNumBytes(), 32 * 16 * 3);
}

TEST(QuakeTex, RendererTextureIsMadeOnDemandAndRetriedAfterAFailure)
{
    FakeSource src;
    RTex_s* made = nullptr;
    {
        CQuakeTex tex(&src, 0, "wall", "wall");
        src.infoFails = true;
        {
            fixtures::ConsoleRecorder console;
            EXPECT_EQ(tex.GetGLTexture(), nullptr);
            EXPECT_EQ(tex.GetGLTexture(), nullptr);
            EXPECT_EQ(console.Text(), "Texture 'wall' cannot be read.\n");
        }
        EXPECT_EQ(src.infoCalls, 2);

        src.infoFails = false;
        made = tex.GetGLTexture();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(tex.GetGLTexture(), made);
        EXPECT_EQ(src.infoCalls, 3);
        EXPECT_EQ(made->owner, static_cast<void*>(&tex));
        EXPECT_EQ(made->width, 32);
        EXPECT_EQ(made->height, 16);
        EXPECT_STREQ(made->name, "wall");
        EXPECT_NE(made->upload, nullptr);
        EXPECT_TRUE(OnUnloadedList(made));

        tex.ReleaseGLTexture();
        EXPECT_FALSE(OnUnloadedList(made));
        made = tex.GetGLTexture();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(OnUnloadedList(made));
    }
    // The destructor deletes the renderer texture it made.
    EXPECT_FALSE(OnUnloadedList(made));
}

TEST(QuakeTex, WriteRawCopiesTheStoredBytesOnlyWhenWhole)
{
    FakeSource src;
    CQuakeTex tex(&src, 0, "wall", "wall");
    CMemFile out;
    ASSERT_TRUE(tex.WriteRaw(&out));
    EXPECT_TRUE(out.Data() == src.stored);
    EXPECT_EQ(src.openReaders, 0);

    src.readableBytes = src.stored.size() - 1;
    CMemFile shortOut;
    EXPECT_FALSE(tex.WriteRaw(&shortOut));
    EXPECT_TRUE(shortOut.Data().empty());
    EXPECT_EQ(src.openReaders, 0);

    CQuakeTex missing(&src, 3, "none", "none");
    EXPECT_FALSE(missing.WriteRaw(&shortOut));
}

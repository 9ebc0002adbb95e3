// The texture browser: its layout for a list of texture sizes, the filter,
// the hit test and scrolling to a texture, and what it draws.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/tests/DocTestSupport.h"
#include "editor/sdk/RTexture.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/tests/ViewTestSupport.h"

namespace {

struct CellCase {
    int width, height;
    bool hasTexture;
    const char* name;
    float thumbnail;
    int thumbW, thumbH, cell;
};

TEST(TextureBrowserLayout, ThumbnailsFitTheThumbnailSizeAndLabelsWidenCells)
{
    const CellCase cases[] = {
        {512, 128, true, "a", 64, 64, 16, 69},            // "(512x128)": 9 characters, 69.5
        {32, 32, true, "b", 64, 32, 32, 54},              // smaller ones keep their size; "(32x32)" 54.5
        {64, 64, true, "base_wall/metal2_2", 64, 64, 64, 137},  // 18 characters
        {0, 0, false, "none", 64, 64, 64, 64},            // no texture: 128 square, scaled
        {0, 0, false, "none", 256, 128, 128, 128},
        {128, 512, true, "tall", 256, 64, 256, 69},
    };
    for (const CellCase& c : cases) {
        int x = 8, y = 8, row = 0;
        bool wrapped = true;
        const RTextureCell cell =
            R_TextureCellFor({c.width, c.height, c.hasTexture, c.name}, c.thumbnail, &x, &y, &row, 1000, &wrapped);
        EXPECT_EQ(cell.thumbWidth, c.thumbW) << c.name;
        EXPECT_EQ(cell.thumbHeight, c.thumbH) << c.name;
        EXPECT_EQ(cell.cellWidth, c.cell) << c.name;
        EXPECT_FALSE(wrapped);
        EXPECT_EQ(x, 8 + c.cell + 8);
        EXPECT_EQ(row, c.thumbH);
    }
}

TEST(TextureBrowserLayout, RowsWrapBeforeTheRightMarginAndAdvanceByTheTallestPlusForty)
{
    int x = 8, y = 8, row = 0;
    bool wrapped = false;
    std::vector<RTextureCell> cells;
    const RTextureItem items[] = {{64, 32, true, "a"}, {64, 64, true, "b"}, {64, 16, true, "c"}};
    for (const RTextureItem& item : items)
        cells.push_back(R_TextureCellFor(item, 64, &x, &y, &row, 200, &wrapped));
    // Cells of 64: 8 .. 72, 80 .. 144; 152 + 64 >= 192 wraps.
    EXPECT_EQ(cells[0].x, 8);
    EXPECT_EQ(cells[1].x, 80);
    EXPECT_EQ(cells[2].x, 8);
    EXPECT_EQ(cells[2].y, 8 + 64 + 40);
    EXPECT_TRUE(wrapped);
    // The pen starts at 8, so a first cell wider than the client wraps at
    // once, below an empty row.
    x = 8, y = 8, row = 0;
    const RTextureCell wide = R_TextureCellFor({512, 512, true, "wide"}, 512, &x, &y, &row, 100, &wrapped);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(wide.y, 8 + 40);
}

// A texture of the browser: a size, a 2 x 2 texture of one colour or none.
class BrowserShader : public CShader {
public:
    BrowserShader(const char* name, int w, int h, bool displayable = true)
        : m_name(name), m_w(w), m_h(h), m_displayable(displayable)
    {
    }
    ~BrowserShader() override
    {
        if (m_tex)
            R_glDeleteTexture(m_tex);
    }
    RTex_s* GetGLTexture() override { return m_tex; }
    void ReleaseGLTexture() override {}
    bool IsDisplayable() override { return m_displayable; }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_name.c_str(); }
    void GetSize(int* w, int* h) override
    {
        *w = m_w;
        *h = m_h;
    }
    int GetNumBytes() override { return 0; }
    // A texture of one colour (needs a current context).
    void MakeTexture(uint32_t rgba)
    {
        m_colour = rgba;
        m_tex = R_glCreateTexture(m_name.c_str(), 2, 2, 1, 4, [](RTex_s* t) {
            const uint32_t c = static_cast<BrowserShader*>(t->owner)->m_colour;
            uint32_t px[4] = {c, c, c, c};
            R_glUploadTexture(t, 2, 2, 1, GL_UNSIGNED_BYTE, GL_RGBA, 0, px, nullptr);
            return true;
        }, nullptr, nullptr);
        m_tex->owner = this;
    }

private:
    std::string m_name;
    int m_w, m_h;
    bool m_displayable;
    RTex_s* m_tex = nullptr;
    uint32_t m_colour = 0;
};

class TextureBrowserTest : public ViewGLTest {
protected:
    void SetUp() override
    {
        ViewGLTest::SetUp();
        for (const char* name : {"Metal1", "metal2", "sky", "hidden", "Water"}) {
            auto* s = new BrowserShader(name, 64, 64, std::string(name) != "hidden");
            m_guard.game.shaders.AddItem(s);
            m_shaders.push_back(s);
        }
        m_browserDoc = m_guard.NewDoc();
        ASSERT_NE(m_browserDoc, nullptr);
        m_view = std::make_unique<CMapView>(m_browserDoc.get(), CMapView::kTexture,
                                            m_host);
        m_view->CalcSize();
    }
    void TearDown() override
    {
        m_view.reset();
        m_browserDoc.reset();
        m_context.MakeCurrent();
        m_guard.game.shaders.ReleaseList();
        ViewGLTest::TearDown();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (CShader* s : R_BrowserShaders(m_view.get()))
            out.push_back(s->GetName());
        return out;
    }

    DocGameGuard m_guard;
    std::unique_ptr<COrvexDoc> m_browserDoc;
    std::vector<BrowserShader*> m_shaders;
    std::unique_ptr<CMapView> m_view;
};

TEST_F(TextureBrowserTest, DisplayableTexturesPassAFilterInAnyCase)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"Metal1", "metal2", "sky", "Water"}));
    m_browserDoc->SetTextureFilter("METAL");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Metal1", "metal2"}));
    m_browserDoc->SetTextureFilter("ater");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Water"}));
}

TEST_F(TextureBrowserTest, PointsFindTheirCellAndGapsFindNothing)
{
    // 160 wide: "Metal1" and "metal2" cells of 64 at x 8 and 80, the rest wrap.
    EXPECT_EQ(R_PickShader(m_view.get(), 20, 20), m_shaders[0]);
    EXPECT_EQ(R_PickShader(m_view.get(), 100, 8 + 64 + 30), m_shaders[1]);  // the label block
    EXPECT_EQ(R_PickShader(m_view.get(), 76, 20), nullptr);                 // the gap between
    EXPECT_EQ(R_PickShader(m_view.get(), 20, 8 + 64 + 36), nullptr);        // between rows
    EXPECT_EQ(R_PickShader(m_view.get(), 20, 112 + 10), m_shaders[2]);
    m_view->m_fTextureScroll = 104;  // scrolled: the window point is plus the scroll
    EXPECT_EQ(R_PickShader(m_view.get(), 20, 18), m_shaders[2]);
}

TEST_F(TextureBrowserTest, ScrollingToATextureMovesOnlyWhenItsCellIsOutOfView)
{
    R_AdjustToViewTexture(m_view.get(), m_shaders[1]);
    EXPECT_EQ(m_view->m_fTextureScroll, 0.0f);  // fully visible
    // "Water" is the fourth shown: the second row at y 8 + 64 + 40 = 112,
    // its label ending below 120.
    R_AdjustToViewTexture(m_view.get(), m_shaders[4]);
    EXPECT_EQ(m_view->m_fTextureScroll, 112.0f - 8);
    R_AdjustToViewTexture(m_view.get(), m_shaders[0]);
    EXPECT_EQ(m_view->m_fTextureScroll, 0.0f);
    R_AdjustToViewTexture(m_view.get(), m_shaders[3]);  // not shown: nothing changes
    EXPECT_EQ(m_view->m_fTextureScroll, 0.0f);
}

TEST_F(TextureBrowserTest, DrawsTheSelectionBackingLabelsAndThumbnails)
{
    m_context.MakeCurrent();
    m_shaders[0]->MakeTexture(0xff00ff00u);  // green
    m_browserDoc->SetSelectedShader(m_shaders[1]);
    const std::vector<uint32_t> f = Draw(m_view.get());
    EXPECT_EQ(Rgb(Pixel(f, 20, 20)), 0x00ff00u);            // the texture, replaced
    EXPECT_EQ(Rgb(Pixel(f, 100, 20)), 0xffffffu);           // metal2 has none: white
    EXPECT_EQ(Rgb(Pixel(f, 78, 20)), 0x0000ffu);            // metal2's red backing
    EXPECT_EQ(Rgb(Pixel(f, 100, 72 + 30)), 0x0000ffu);      // its label block, red
    const uint32_t label = Pixel(f, 60, 72 + 30);           // Metal1's label block
    EXPECT_NEAR(Red(label), 70, 1);
    EXPECT_NEAR(Green(label), 185, 1);
    EXPECT_NEAR(Blue(label), 186, 1);
    const uint32_t background = Pixel(f, 150, 5);
    EXPECT_NEAR(Red(background), 153, 1);
}

// Two maps of one game share its textures: each browser frames its own
// document's current texture, whichever document chose last.
TEST_F(TextureBrowserTest, EachDocumentsBrowserFramesItsOwnCurrentTexture)
{
    std::unique_ptr<COrvexDoc> other = m_guard.NewDoc();
    ASSERT_NE(other, nullptr);
    auto otherView = std::make_unique<CMapView>(other.get(), CMapView::kTexture, m_host);
    otherView->CalcSize();
    m_context.MakeCurrent();
    m_browserDoc->SetSelectedShader(m_shaders[0]);  // Metal1
    other->SetSelectedShader(m_shaders[1]);          // metal2, chosen last
    const uint32_t red = 0x0000ffu;
    const struct {
        const char* name;
        CMapView* view;
        int framedX, plainX;
    } browsers[] = {{"the first map's", m_view.get(), 20, 100}, {"the second map's", otherView.get(), 100, 20}};
    for (const auto& b : browsers) {
        const std::vector<uint32_t> f = Draw(b.view);
        EXPECT_EQ(Rgb(Pixel(f, b.framedX, 72 + 30)), red) << b.name << " current texture is not framed";
        EXPECT_NE(Rgb(Pixel(f, b.plainX, 72 + 30)), red) << b.name << " browser frames the other's";
    }
    // New objects in each get their own document's texture.
    EXPECT_STREQ(m_browserDoc->SelectedShaderName(), "Metal1");
    EXPECT_STREQ(other->SelectedShaderName(), "metal2");
    otherView.reset();
}

}  // namespace

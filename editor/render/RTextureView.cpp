// The texture browser: a scrolling sheet of the game's textures with their
// names and sizes. One layout serves drawing, the hit test and scrolling to
// a texture.
#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/render/RDraw.h"
#include "editor/render/RGL.h"
#include "editor/render/RViewDraw.h"
#include "editor/render/CRenderView.h"

namespace {
// kMargin pads the sheet's left and top edges and is also kept clear at the right when wrapping.
// kGap separates cells in a row. kRowExtra is added below each row's tallest thumbnail.
// kNoTextureSize is the square side laid out for a shader without a GL texture.
constexpr int kMargin = 8;
constexpr int kGap = 8;
constexpr int kLabelBlock = 32;
constexpr int kRowExtra = 40;
constexpr int kNoTextureSize = 128;

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
// A null pointer gives an empty string.
std::string Lower(const char* s)
{
    std::string out = s ? s : "";
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// hasTexture decides whether the shader's own size or the fixed square is laid out. The reported
// size still feeds the "(WxH)" label either way.
RTextureItem ItemOf(CShader* shader)
{
    RTextureItem item;
    item.hasTexture = shader->GetGLTexture() != nullptr;
    shader->GetSize(&item.width, &item.height);
    item.displayName = shader->GetDisplayName();
    return item;
}

// Runs the layout over the view's shaders; visit returns false to stop.
template <class Visit>
void Layout(CRenderView* view, const std::vector<CShader*>& shaders, bool stopBelowView, Visit visit)
{
    // The pen starts at the margin. The width and the bottom are in logical pixels, and the bottom
    // is the lowest sheet coordinate in view at the current scroll.
    int x = kMargin, y = kMargin, row = 0;
    const int width = int(view->m_fWidth / view->m_fPixelRatio);
    const float bottom = view->m_fHeight / view->m_fPixelRatio + view->m_fTextureScroll;
    for (CShader* s : shaders) {
        bool wrapped = false;
        const RTextureCell cell = R_TextureCellFor(ItemOf(s), view->m_fThumbnailSize, &x, &y, &row, width, &wrapped);
        // New rows begin only at a wrap. So the first wrapped cell whose top is at or below the
        // view's bottom ends the walk: every later row lies lower still.
        if (wrapped && stopBelowView && float(cell.y) >= bottom)
            return;
        if (!visit(s, cell))
            return;
    }
}

void Quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

void Outline(float x0, float y0, float x1, float y1)
{
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

void DrawCell(CRenderView* view, CShader* s, const RTextureCell& c)
{
    // bottom is the thumbnail's lower edge, and the kLabelBlock-high label strip sits directly
    // beneath it.
    const int bottom = c.y + c.thumbHeight;
    // The game's shaders are shared by its documents: the current texture
    // is the view's own document's, not the shader's flag, which the last
    // document to choose one set.
    const COrvexDoc* doc = view->GetDocument();
    const bool selected = doc ? s == doc->SelectedShader() : s->IsSelected();
    if (selected) {
        glColor3f(1, 0, 0);
        // The red backing reaches 4 pixels past the cell on the left, right and top. Below, it
        // reaches 36 pixels under the thumbnail, which is 4 past the label block.
        Quad(float(c.x - 4), float(c.y - 4), float(c.x + c.cellWidth + 4), float(bottom + 36));
    }
    // The shader's texture is bound on unit 0 for the thumbnail quad only. Clearing it afterwards
    // leaves the label strip and the outlines untextured.
    r_glWanted.units[0].texture = s->GetGLTexture();
    r_glWanted.units[0].unitBits = GLTU_ENV_REPLACE | GLTU_TEXCOORD_ARRAY_OFF;
    R_glCommitState();
    glColor3f(1, 1, 1);
    // Centres the thumbnail in a cell made wider by a long label. For example, a 64-wide thumbnail
    // in a 100-wide cell at x 8 starts at 50 + 8 - 32 = 26.
    const int left = c.cellWidth / 2 + c.x - c.thumbWidth / 2;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(float(left), float(c.y));
    glTexCoord2f(1, 0), glVertex2f(float(left + c.thumbWidth), float(c.y));
    glTexCoord2f(1, 1), glVertex2f(float(left + c.thumbWidth), float(bottom));
    glTexCoord2f(0, 1), glVertex2f(float(left), float(bottom));
    glEnd();
    r_glWanted.units[0].texture = nullptr;
    R_glCommitState();
    if (selected)
        glColor3f(1, 0, 0);
    else
        glColor3f(0.2745f, 0.7255f, 0.7294f);
    Quad(float(c.x), float(bottom), float(c.x + c.cellWidth), float(bottom + kLabelBlock));
    glColor3f(1, 1, 1);
    int w = 0, h = 0;
    s->GetSize(&w, &h);
    const CString size = CStringFormat("(%dx%d)", w, h);
    // The name and the size lines have their baselines 12 and 28 pixels under the thumbnail,
    // inside the 32-pixel strip.
    R_DrawStringXY(float(c.x + 2), float(bottom + 12), R_FONT_BROWSER, s->GetDisplayName());
    R_DrawStringXY(float(c.x + 2), float(bottom + 28), R_FONT_BROWSER, size.c_str());
    // The hover outline is drawn twice, one pixel apart, to give a two-pixel border. A selected
    // cell shows only its red backing.
    if (!selected && s == view->m_pHoverShader) {
        glColor3f(1, 1, 0);
        Outline(float(c.x), float(c.y), float(c.x + c.cellWidth), float(bottom + kLabelBlock));
        Outline(float(c.x - 1), float(c.y - 1), float(c.x + c.cellWidth + 1), float(bottom + kLabelBlock + 1));
    }
}
}  // namespace

RTextureCell R_TextureCellFor(const RTextureItem& item, float thumbnailSize, int* penX, int* penY, int* rowHeight,
                              int clientWidth, bool* wrapped)
{
    RTextureCell c;
    // Only images longer than thumbnailSize shrink, keeping their aspect. With thumbnailSize 128,
    // a 512x256 texture gives k = 0.25 and a 128x64 thumbnail, while a 64x32 one stays as it is.
    float tw = item.hasTexture ? float(item.width) : float(kNoTextureSize);
    float th = item.hasTexture ? float(item.height) : float(kNoTextureSize);
    const float longer = std::max(tw, th);
    if (longer > thumbnailSize && longer > 0.0f) {
        const float k = thumbnailSize / longer;
        tw *= k;
        th *= k;
    }
    c.thumbWidth = int(tw);
    c.thumbHeight = int(th);
    const CString size = CStringFormat("(%dx%d)", item.width, item.height);
    // The cell must fit the longer of the name and the "(WxH)" text at 7.5 pixels a character. For
    // "rock" at 512x256, the label has 9 characters, so its width is 69.5 and the cell is max(128,
    // 69.5) = 128 wide.
    const int chars = std::max(int(std::string(item.displayName ? item.displayName : "").size()), size.GetLength());
    const float label = 7.5f * float(chars) + 2.0f;
    c.cellWidth = int(std::max(float(c.thumbWidth), label));
    *wrapped = false;
    // A cell that would reach within kMargin of the right edge moves to a new row. The new row
    // starts kRowExtra below the tallest thumbnail of the row just ended.
    if (*penX > 0 && *penX + c.cellWidth >= clientWidth - kMargin) {
        *penX = kMargin;
        *penY += *rowHeight + kRowExtra;
        *rowHeight = 0;
        *wrapped = true;
    }
    // The pen then moves past the cell and gap, and the row height grows to this thumbnail if it
    // is taller.
    c.x = *penX;
    c.y = *penY;
    *penX += c.cellWidth + kGap;
    *rowHeight = std::max(*rowHeight, c.thumbHeight);
    return c;
}

std::vector<CShader*> R_BrowserShaders(CRenderView* view)
{
    std::vector<CShader*> out;
    COrvexDoc* doc = view->GetDocument();
    CLinkedList<CShader>* list = doc ? doc->ShaderList() : nullptr;
    if (!list)
        return out;
    // An empty filter keeps every displayable shader. Otherwise the match is a case-insensitive
    // substring of the display name, in list order.
    const std::string filter = Lower(doc->GetTextureFilter().c_str());
    for (CShader* s = list->head; s; s = s->next) {
        if (!s->IsDisplayable())
            continue;
        if (!filter.empty() && Lower(s->GetDisplayName()).find(filter) == std::string::npos)
            continue;
        out.push_back(s);
    }
    return out;
}

void R_DrawTextureView(CShader** out, CRenderView* view, int x, int y)
{
    const std::vector<CShader*> shaders = R_BrowserShaders(view);
    if (out) {
        *out = nullptr;
        // Window coordinates are turned into sheet coordinates: divided by the pixel ratio, with
        // the scroll added to y.
        const float px = float(x) / view->m_fPixelRatio, py = float(y) / view->m_fPixelRatio + view->m_fTextureScroll;
        Layout(view, shaders, true, [&](CShader* s, const RTextureCell& c) {
            const float bottom = float(c.y + c.thumbHeight + kLabelBlock);
            if (float(c.y + c.thumbHeight) < view->m_fTextureScroll)
                return true;  // off the top: not drawn, not hit
            // The hit rectangle spans the whole cell width and includes the label strip. The first
            // hit in layout order wins and ends the walk.
            if (float(c.x) <= px && px <= float(c.x + c.cellWidth) && float(c.y) <= py && py <= bottom) {
                *out = s;
                return false;
            }
            return true;
        });
        return;
    }
    glRenderMode(GL_RENDER);
    glClearColor(0.6f, 0.6f, 0.6f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The sheet is laid out in the display's logical pixels, as Qt sizes its
    // own widgets: thumbnails and text grow with the display's scale.
    const float ratio = view->m_fPixelRatio;
    // Top is the scroll offset and bottom is the scroll plus the logical height, so sheet y grows
    // downward and scrolling moves the sheet up.
    glOrtho(0, view->m_fWidth / ratio, view->m_fHeight / ratio + view->m_fTextureScroll, view->m_fTextureScroll, -1,
            1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    R_glResetWantedUnits();
    r_glWanted.stateBits = R_STATE_FLAT;
    r_glWanted.blendBits = R_BLEND_OFF;
    R_glCommitState();
    Layout(view, shaders, true, [&](CShader* s, const RTextureCell& c) {
        // The test matches the hit test: cells whose thumbnail ends above the scroll are skipped.
        if (float(c.y + c.thumbHeight) >= view->m_fTextureScroll)
            DrawCell(view, s, c);
        return true;
    });
    view->SwapBuffers();
}

CShader* R_PickShader(CRenderView* view, int x, int y)
{
    CShader* hit = nullptr;
    // With a non-null out, R_DrawTextureView only lays out and hit-tests. It issues no GL calls.
    if (view)
        R_DrawTextureView(&hit, view, x, y);
    return hit;
}

void R_AdjustToViewTexture(CRenderView* view, CShader* shader)
{
    if (!view || !shader)
        return;
    COrvexDoc* doc = view->GetDocument();
    if (!doc || !doc->ShaderList())
        return;
    Layout(view, R_BrowserShaders(view), false, [&](CShader* s, const RTextureCell& c) {
        if (s != shader)
            return true;
        // When the cell is above the view, or its label reaches past the view's bottom, the scroll
        // is set to 8 pixels above its top, clamped at 0. For example, a cell at y 400 with a 128
        // thumbnail ends at 560; with scroll 0 and height 500, the scroll becomes 392.
        if (view->m_fTextureScroll > float(c.y))
            view->m_fTextureScroll = std::max(float(c.y - 8), 0.0f);
        else if (view->m_fTextureScroll + view->m_fHeight / view->m_fPixelRatio <=
                 float(c.y + c.thumbHeight + kLabelBlock))
            view->m_fTextureScroll = std::max(float(c.y - 8), 0.0f);
        return false;
    });
}

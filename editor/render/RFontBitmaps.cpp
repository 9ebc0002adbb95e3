#include "editor/render/RFontBitmaps.h"

#include <GL/gl.h>
#include <QFont>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Windows-1252 codes 0x80 to 0x9F; the rest of the page equals Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

char16_t GlyphOf(int code)
{
    if (code >= 0x80 && code < 0xA0) return kCp1252High[code - 0x80];
    return char16_t(code);
}

// One glyph as a 1-bit bitmap, rows bottom-up and MSB first, with the
// origin and advance glBitmap needs.
struct GlyphBitmap {
    int width = 0, height = 0;
    float xorig = 0, yorig = 0, advance = 0;
    std::vector<unsigned char> bits;
};

// One image and one painter for a whole font: each glyph is drawn into the
// image's top-left corner, the size of its box, which is cleared first.
class GlyphCanvas {
public:
    explicit GlyphCanvas(const QFont& font) : m_font(font) {}
    ~GlyphCanvas()
    {
        if (m_painter.isActive()) m_painter.end();
    }
    const QImage& Draw(const QString& s, const QRect& box)
    {
        if (box.width() > m_image.width() || box.height() > m_image.height()) {
            if (m_painter.isActive()) m_painter.end();
            m_image = QImage(std::max(box.width(), m_image.width()), std::max(box.height(), m_image.height()),
                             QImage::Format_Grayscale8);
            m_image.fill(0);
            m_painter.begin(&m_image);
            m_painter.setFont(m_font);
            m_painter.setPen(Qt::white);
        }
        m_painter.setClipRect(QRect(QPoint(0, 0), box.size()));
        m_painter.fillRect(QRect(QPoint(0, 0), box.size()), Qt::black);
        m_painter.drawText(-box.left(), -box.top(), s);
        return m_image;
    }

private:
    QFont m_font;
    QImage m_image;
    QPainter m_painter;
};

GlyphBitmap Rasterise(GlyphCanvas& canvas, const QFontMetrics& fm, int code)
{
    GlyphBitmap g;
    const char16_t c = GlyphOf(code);
    if (c < 0x20 || c == 0x7F) return g;  // control codes draw nothing
    const QString s{QChar(c)};
    g.advance = float(fm.horizontalAdvance(s));
    const QRect box = fm.boundingRect(s);
    if (box.isEmpty()) return g;

    const QImage& img = canvas.Draw(s, box);
    g.width = box.width();
    g.height = box.height();
    // Qt row y = -1 lies just above the baseline, which is the raster position.
    g.xorig = float(-box.left());
    g.yorig = float(box.bottom() + 1);
    const int rowBytes = (g.width + 7) / 8;
    g.bits.assign(size_t(rowBytes) * g.height, 0);
    for (int row = 0; row < g.height; ++row) {
        const uchar* line = img.constScanLine(g.height - 1 - row);
        for (int x = 0; x < g.width; ++x)
            if (line[x] > 127) g.bits[size_t(row) * rowBytes + x / 8] |= uchar(0x80 >> (x % 8));
    }
    return g;
}

// The unpack state glBitmap reads while the lists are compiled.
struct UnpackDefaults {
    GLint alignment, rowLength, skipRows, skipPixels, lsbFirst, swapBytes;
    UnpackDefaults()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
        glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
        glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swapBytes);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    }
    ~UnpackDefaults()
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
        glPixelStorei(GL_UNPACK_LSB_FIRST, lsbFirst);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, swapBytes);
    }
};

} // namespace

bool R_glUseFontBitmaps(const QFont& font, int first, int count, int listBase)
{
    if (count <= 0 || first < 0 || first + count > 256) return false;
    QFont bitmapFont(font);
    // Glyphs become 1-bit bitmaps: no grey edges to threshold.
    bitmapFont.setStyleStrategy(QFont::NoAntialias);
    // The views draw in device pixels: the font's size goes with them.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    if (ratio != 1.0) {
        if (font.pixelSize() > 0)
            bitmapFont.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * ratio))));
        else if (font.pointSizeF() > 0)
            bitmapFont.setPointSizeF(font.pointSizeF() * ratio);
    }
    const QFontMetrics fm(bitmapFont);
    const UnpackDefaults unpack;
    GlyphCanvas canvas(bitmapFont);
    for (int code = first; code < first + count; ++code) {
        const GlyphBitmap g = Rasterise(canvas, fm, code);
        glNewList(GLuint(listBase + code), GL_COMPILE);
        // Never a null pointer, even for an empty glyph: Mesa fails to
        // compile a bitmap without one (GL_OUT_OF_MEMORY).
        static const GLubyte kNoBits = 0;
        glBitmap(g.width, g.height, g.xorig, g.yorig, g.advance, 0.0f, g.bits.empty() ? &kNoBits : g.bits.data());
        glEndList();
    }
    return true;
}

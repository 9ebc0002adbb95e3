// Map views on a screen whose device-pixel ratio is 2 (this program runs
// with QT_SCALE_FACTOR=2 under X): a 2D drag keeps the dragged entity under
// the pointer and an object menu opens where the click was.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/render/RDraw.h"
#include "editor/render/RFontBitmaps.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/CMapView.h"
#include "editor/views/CMapViewWidget.h"
#include "editor/views/tests/ViewShellTestSupport.h"

namespace {

const char* const kEntities = "crate : \"Crate\" { $att box size \"-8 -8 -8 8 8 8\" color \"1 0 0\" }\n";

class DevicePixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
        doc = guard.NewDoc();
        ASSERT_NE(doc, nullptr);
        shell = std::make_unique<ViewTestShell>(doc.get());
        CMapViewWidget::SetPointerWarps(false);
        // An odd logical width: half of it in device pixels is no whole
        // number of grid cells away from half of it in logical pixels.
        top = ShowMapView(doc.get(), CMapView::kTop, 330, 240);
        top->SetScale(1.0f);
        top->m_bEntityNames = false;
        top->CalcSize();
        shell->AddView(top);
        ASSERT_EQ(top->GetWidget()->devicePixelRatioF(), 2.0) << "runs with QT_SCALE_FACTOR=2";
        ASSERT_EQ(top->m_fWidth, 660.0f);
    }
    void TearDown() override
    {
        if (!doc)
            return;
        shell.reset();
        delete top;
        doc.reset();
        CMapViewWidget::SetPointerWarps(true);
    }
    CEntity* Place(const vec3& origin)
    {
        CLinkedList<CEntKey> keys(true);
        auto* key = new CEntKey;
        key->SetName("classname");
        key->SetKeyValue("crate");
        keys.AddItem(key);
        auto* e = static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys));
        e->SetObjectWorldPos(origin, doc.get());
        doc->AssignUID(e);
        doc->AddObjectToMap(e);
        return e;
    }
    // The logical widget point over a map point.
    QPoint Logical(float a, float b)
    {
        float x = 0, y = 0;
        top->MapXYToWinXY(a, b, &x, &y);
        return QPoint(int(std::lround(x / 2)), int(std::lround(y / 2)));
    }

    DocGameGuard guard{kEntities};
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<ViewTestShell> shell;
    CMapView* top = nullptr;
};

TEST_F(DevicePixelTest, A2DDragSnapsTheEntityToTheGridPointNearestThePointer)
{
    top->SetGridSnap(true);
    top->SetGridSize(16.0f);
    CEntity* crate = Place(vec3(0, 0, 0));
    QWidget* w = top->GetWidget();
    const QPoint from = Logical(0, 0);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_TRUE(crate->IsSelected());
    // Each logical pixel is two device pixels and two map units; the entity
    // lands on the grid point nearest the map point under the pointer.
    const struct {
        QPoint travel;
        vec3 expected;
    } steps[] = {{{10, 0}, {16, 0, 0}}, {{20, -20}, {48, 48, 0}}, {{-30, 5}, {-64, -16, 0}}};
    for (const auto& step : steps) {
        QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, Qt::NoModifier, from + step.travel);
        EXPECT_EQ(Vec(crate->GetObjectWorldPos()), Vec(step.expected)) << step.travel.x() << "," << step.travel.y();
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + steps[2].travel);
}

TEST_F(DevicePixelTest, AnObjectMenuOpensWhereTheClickWas)
{
    CEntity* crate = Place(vec3(-40, 30, 0));
    QWidget* w = top->GetWidget();
    const QPoint at = Logical(-40, 30);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(crate->IsSelected());
    shell->ChooseOnNextPopup("");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
    ASSERT_EQ(shell->popupsShown, 1);
    const QPoint expected = w->mapToGlobal(at);
    EXPECT_LE((shell->popupAt - expected).manhattanLength(), 1)
        << "opened at " << shell->popupAt.x() << "," << shell->popupAt.y() << ", clicked at " << expected.x() << ","
        << expected.y();
}

// The rows of an image that hold a pixel the test accepts, within a box.
template <class Accept>
QPair<int, int> InkRows(const QImage& image, const QRect& box, Accept accept)
{
    int top = -1, bottom = -1;
    for (int y = box.top(); y <= box.bottom() && y < image.height(); ++y)
        for (int x = box.left(); x <= box.right() && x < image.width(); ++x)
            if (accept(QColor(image.pixel(x, y)))) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// The view's own text and the browser's thumbnails are as large on the
// screen as Qt draws its own widgets: twice their logical size in device
// pixels.
TEST_F(DevicePixelTest, TheViewsTextAndTheBrowsersThumbnailsScaleWithTheDisplay)
{
    // The view label's font, made as the editor makes it.
    QFont font;
    font.setFamilies({"Tahoma", "DejaVu Sans"});
    font.setPixelSize(14);
    ASSERT_TRUE(top->BindGL());
    ASSERT_TRUE(R_glUseFontBitmaps(font, 0, 255, R_FONT_OVERLAY));
    top->UnbindGL();
    const QImage shot = top->GetWidget()->grab().toImage();
    ASSERT_EQ(shot.height(), 480);
    // The label, in yellow on the 2D view, in its top-left corner.
    const auto [inkTop, inkBottom] = InkRows(shot, QRect(0, 0, 600, 80), [](const QColor& c) {
        return c.red() > 200 && c.green() > 200 && c.blue() < 80;
    });
    ASSERT_GE(inkTop, 0) << "no label drawn";
    QFontMetrics metrics(font);
    const int qtHeight = metrics.tightBoundingRect(QString::fromLatin1(R_ViewOverlayText(top).c_str())).height();
    EXPECT_GT(inkTop, 0) << "the label is cut at the top";
    EXPECT_NEAR(inkBottom - inkTop + 1, 2 * qtHeight, 3) << "Qt draws the font " << qtHeight << " logical pixels high";

    // A texture without an image shows a white thumbnail of the thumbnail
    // size (64) and a label block of 32 under it, in logical pixels.
    guard.game.shaders.AddItem(new DocShader("wall", true));
    CMapView* browser = ShowMapView(doc.get(), CMapView::kTexture, 330, 240);
    const QImage sheet = browser->GetWidget()->grab().toImage();
    // Measured in a column left of where the text starts (cell at 8, text at
    // 10 logical pixels).
    const QRect column(16, 0, 3, 460);
    const auto [thumbTop, thumbBottom] = InkRows(sheet, column, [](const QColor& c) {
        return c.red() == 255 && c.green() == 255 && c.blue() == 255;
    });
    const auto [labelTop, labelBottom] = InkRows(sheet, column, [](const QColor& c) {
        return std::abs(c.red() - 70) < 8 && std::abs(c.green() - 185) < 8 && std::abs(c.blue() - 186) < 8;
    });
    delete browser;
    guard.game.shaders.ReleaseList();
    EXPECT_EQ(thumbTop, 16);
    EXPECT_EQ(thumbBottom - thumbTop + 1, 128);
    EXPECT_EQ(labelTop, 16 + 128);
    EXPECT_EQ(labelBottom - labelTop + 1, 64);
}

}  // namespace

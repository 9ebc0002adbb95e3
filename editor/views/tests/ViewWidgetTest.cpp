// The Qt widget as the view's host, in a plain window with no main frame:
// it draws, picks outside painting, survives a new parent, and the widget and
// the view delete each other. Needs an X display (xvfb-run).
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/ScriptedPrompts.h"

#include "editor/render/RGL.h"
#include "editor/render/RGLContext.h"
#include "editor/render/RPick.h"
#include "editor/dialogs/CViewParmsMenu.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/views/tests/ViewTestSupport.h"
#include "editor/views/tests/ViewShellTestSupport.h"
#include "tests/support/XcbApplication.h"

namespace {

class ViewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
    }
    void TearDown() override
    {
        while (CMapObject* o = m_doc.GetObjectList()->head) {
            m_doc.DetachObject(o);
            delete o;
        }
    }
    // Shows the view's widget and starts the renderer in its context.
    void Show(CMapView* view, int w, int h)
    {
        QWidget* widget = view->GetWidget();
        widget->resize(w, h);
        widget->show();
        for (int i = 0; i < 50 && !widget->isVisible(); ++i)
            QApplication::processEvents();
        widget->grab();  // makes the context
        ASSERT_TRUE(view->BindGL());
        ASSERT_FALSE(R_glStartup());
        *view->GetGLState() = r_glCurrent;
        view->UnbindGL();
        view->CalcSize();
    }
    static QImage Frame(CMapView* view)
    {
        return static_cast<QOpenGLWidget*>(view->GetWidget())->grabFramebuffer();
    }
    COrvexDoc m_doc;
};

TEST_F(ViewWidgetTest, AViewInAPlainWindowDrawsAndPicksOutsidePainting)
{
    auto* view = new CMapView(&m_doc, CMapView::kTop, nullptr);
    Show(view, 200, 150);
    EXPECT_EQ(view->m_fWidth, 200.0f * float(view->GetWidget()->devicePixelRatioF()));
    view->SetScale(1);
    view->CalcSize();
    auto* box = new ViewBox(vec3(-40, -40, 0), vec3(40, 40, 16));
    m_doc.AddObjectToMap(box);
    const QImage f = Frame(view);
    ASSERT_FALSE(f.isNull());
    const QColor background = f.pixelColor(20, 20);
    EXPECT_NEAR(background.red(), 128, 1);
    EXPECT_NEAR(background.green(), 128, 1);
    // The +x outline, at window x 140 (a pixel edge: either side).
    EXPECT_TRUE((f.pixelColor(139, 65).rgb() & 0xffffff) == 0 || (f.pixelColor(140, 65).rgb() & 0xffffff) == 0);

    r_pickOnProcessor = false;
    CPickObject* hit = R_PickObject(view, 140, 65, 4, 4, 3);
    r_pickOnProcessor = true;
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetParent(false), box);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);  // picking leaves no context current

    QPointer<QWidget> widget = view->GetWidget();
    delete view;
    EXPECT_TRUE(widget.isNull());
}

TEST_F(ViewWidgetTest, ANewParentGivesANewContextAndTheViewStartsItsStateAgain)
{
    auto* view = new CMapView(&m_doc, CMapView::kPerspective, nullptr);
    Show(view, 160, 120);
    m_doc.AddObjectToMap(new ViewBox(vec3(-64, -64, -64), vec3(64, 64, 64)));
    view->m_vCamera = vec3(0, -300, 0);
    const QImage before = Frame(view);
    QWidget window;
    window.resize(300, 200);
    view->GetWidget()->setParent(&window);
    window.show();
    // The widget's new context is made once its new window is up.
    auto* glWidget = static_cast<QOpenGLWidget*>(view->GetWidget());
    ASSERT_TRUE(WaitFor([&] {
        return window.windowHandle() && window.windowHandle()->isExposed() && glWidget->isValid();
    }));
    const QImage after = Frame(view);
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(after.pixelColor(80, 60), before.pixelColor(80, 60));
    EXPECT_EQ(after.pixelColor(2, 2).rgb() & 0xffffff, 0u);
    // Deleting the window deletes the widget, and with it the view.
    delete view->GetWidget();
}

}  // namespace

TEST_F(ViewWidgetTest, TheViewMenusDialogsTakeOnlyWhatTheViewKeepsAndSayWhyTheyRefuse)
{
    ScriptedPrompts prompts;
    auto* view = new CMapView(&m_doc, CMapView::kPerspective, nullptr);
    const std::unique_ptr<QWidget> widget(view->GetWidget());
    CObjectMenu* menu = view->GetViewMenu();
    struct Case {
        int item;
        const char* typed;
        bool refused;
        float fov, clip;  // the view's afterwards
    };
    const Case cases[] = {
        {CViewParmsMenu::kSetClip, "10", true, 90, 8000},    {CViewParmsMenu::kSetClip, "16", false, 90, 16},
        {CViewParmsMenu::kSetClip, "1048577", true, 90, 16}, {CViewParmsMenu::kSetClip, "1048576", false, 90, 1048576},
        {CViewParmsMenu::kSetFov, "0.5", true, 90, 1048576}, {CViewParmsMenu::kSetFov, "179.5", true, 90, 1048576},
        {CViewParmsMenu::kSetFov, "179", false, 179, 1048576}, {CViewParmsMenu::kSetFov, "1", false, 1, 1048576},
    };
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.refused) {
            prompts.ExpectBox(IDOK);
            ++boxes;
        }
        const char* typed = c.typed;
        WhenModalShows([typed](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromUtf8(typed));
            dialog->accept();
        });
        menu->OnMenuItem(c.item);
        EXPECT_EQ(view->m_fFOV, c.fov);
        EXPECT_EQ(view->m_fClipDistance, c.clip);
        EXPECT_EQ(prompts.Shown().size(), boxes);
    }
    EXPECT_TRUE(prompts.AllUsed());
    EXPECT_EQ(prompts.Shown().front(), "Set Clipping Distance|The clipping distance must be between 16 and 1048576.");
    EXPECT_EQ(prompts.Shown().back(), "Set FOV|The field of view must be between 1 and 179.");
}

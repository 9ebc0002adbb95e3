// A move arrow's drag in a perspective view on screens of every scale Qt
// gives (1, 1.25, 1.5 and 2 device pixels to a logical one), in views of even
// and odd sizes, with the server's own pointer: the drag puts the pointer on
// the view's centre, and a pointer that moves only sideways moves nothing and
// leaves no undo step, while a move along the arrow moves the selection by
// its travel in device pixels, one and two of them at a time as well, and
// the grid takes the first step after 8 pixels up or 9 down; a camera drag's
// pointer put on the centre moves no camera.
// Each scale runs in a run of this program of its own, as Qt takes the scale
// once per process.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/render/RPick.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/views/CMapView.h"
#include "editor/views/CMapViewWidget.h"
#include "editor/views/CSelDrag3D_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/tests/ViewShellTestSupport.h"

extern char** environ;

namespace {

// Set in the runs this program makes of itself, one per scale.
const char* const kOneScaleRun = "ORVEX_SCALED_DRAG_RUN";

struct Ran {
    int status = -1;
    std::string output;
};

// This program again with QT_SCALE_FACTOR=scale, running only filter.
Ran RunAtScale(const std::string& scale, const std::string& filter)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_SCALE_FACTOR=", 0) != 0 && std::string(*e).rfind(kOneScaleRun, 0) != 0)
            env.push_back(*e);
    env.push_back("QT_SCALE_FACTOR=" + scale);
    env.push_back(std::string(kOneScaleRun) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterArg = "--gtest_filter=" + filter;
    char* argv[] = {self.data(), filterArg.data(), nullptr};
    const std::string out =
        (std::filesystem::temp_directory_path() / ("orvex_scaled_drag_" + std::to_string(getpid()))).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Ran ran;
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0 &&
        waitpid(pid, &ran.status, 0) == pid) {
        std::ifstream in(out);
        ran.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    posix_spawn_file_actions_destroy(&actions);
    std::filesystem::remove(out);
    return ran;
}

TEST(ScaledHandleDrag, AMoveArrowMovesOnlyWithTheMouseAlongItAtEveryScale)
{
    if (std::getenv(kOneScaleRun))
        GTEST_SKIP() << "a run at one scale";
    if (!HasXDisplay())
        GTEST_SKIP() << "no X display";
    for (const char* scale : {"1", "1.25", "1.5", "2"}) {
        const Ran ran = RunAtScale(scale, "ScaledHandleDragAtOneScale.*");
        EXPECT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0)
            << "QT_SCALE_FACTOR=" << scale << ":\n"
            << ran.output;
        EXPECT_NE(ran.output.find("[  PASSED  ] 2 tests."), std::string::npos) << "QT_SCALE_FACTOR=" << scale;
    }
}

// The server's pointer in its own (device) pixels, read and put there
// through the application's own connection, so the requests keep their order
// with the ones the editor makes.
xcb_connection_t* XConnection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

QPoint DevicePointer()
{
    xcb_connection_t* c = XConnection();
    if (!c)
        return QPoint(-1, -1);
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, RootWindow(c)), nullptr);
    const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
    free(reply);
    return at;
}

void PutDevicePointer(const QPoint& at)
{
    xcb_connection_t* c = XConnection();
    if (!c)
        return;
    xcb_warp_pointer(c, XCB_NONE, RootWindow(c), 0, 0, 0, 0, int16_t(at.x()), int16_t(at.y()));
    xcb_flush(c);
}

// Records where the mouse moves the widget is told of happened (screen
// coordinates, logical).
class MoveRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            moves.push_back(static_cast<QMouseEvent*>(event)->globalPosition());
        return false;
    }
    std::vector<QPointF> moves;
};

class ScaledHandleDragAtOneScale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv(kOneScaleRun))
            GTEST_SKIP() << "run at each scale by ScaledHandleDrag";
        ASSERT_TRUE(HasXDisplay());
        ASSERT_TRUE(EnsureXcbApplication());
        scale = std::atof(std::getenv("QT_SCALE_FACTOR"));
        previousFactory = CSelectionHandleFactory::Install();
        doc = guard.NewDoc();
        ASSERT_NE(doc, nullptr);
        shell = std::make_unique<ViewTestShell>(doc.get());
        CMapViewWidget::SetPointerWarps(true);
    }
    void TearDown() override
    {
        if (!doc)
            return;
        doc->ClearSelection();
        doc->UpdateSelectionInterface();
        shell.reset();
        delete view;
        doc.reset();
        sysSelectionHandleFactory = previousFactory;
    }

    // The server's pointer goes to a logical point of the screen; true once
    // the view has been told of it.
    bool PointerTo(const QPoint& global)
    {
        if (QCursor::pos() == global)
            return true;  // no move to tell
        const size_t before = recorder.moves.size();
        QCursor::setPos(global);
        // A move the view answers by putting the pointer back on its centre
        // is followed by that one.
        return WaitFor([&] {
            for (size_t i = before; i < recorder.moves.size(); ++i)
                if (recorder.moves[i].toPoint() == global)
                    return true;
            return false;
        });
    }
    // The x arrow's move handle and a point of the widget (logical) where
    // picking gives it.
    CSelDrag3D_Manipulator* Arrow(QPoint* at)
    {
        for (CManipulator* h = doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
            if (auto* a = dynamic_cast<CSelDrag3D_Manipulator*>(h))
                if (a->m_strLabel == CString("drag/rotate x") && a->m_vAxis.x > 0.5f) {
                    view->GetWidget()->grab();  // the arrow's length is set as it draws
                    const vec3 p = a->Origin() + a->m_vAxis * 60.0f;
                    const vec3 d = p - view->m_vCamera;
                    auto dot = [](const vec3& u, const vec3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
                    const float depth = dot(d, view->m_Camera.m_xAxis);
                    const float h = std::tan(view->m_fFOV * 3.14159265f / 360.0f) * depth;
                    const float x = view->m_fHalfWidth - dot(d, view->m_Camera.m_yAxis) / h * view->m_fHalfHeight;
                    const float y = view->m_fHalfHeight - dot(d, view->m_Camera.m_zAxis) / h * view->m_fHalfHeight;
                    *at = QPoint(int(std::lround(x / scale)), int(std::lround(y / scale)));
                    const QPoint device(int(at->x() * scale), int(at->y() * scale));
                    EXPECT_EQ(R_PickObject(view, device.x(), device.y(), 10, 10, R_PICK_HANDLES), a);
                    return a;
                }
        return nullptr;
    }
    int UndoCount() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }

    double scale = 1.0;
    DocGameGuard guard;
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<ViewTestShell> shell;
    CMapView* view = nullptr;
    MoveRecorder recorder;
    ISelectionHandleFactory* previousFactory = nullptr;
};

TEST_F(ScaledHandleDragAtOneScale, SidewaysMovesLeaveTheSelectionAndMovesAlongTheArrowMoveItByTheirTravel)
{
    DocBox* box = AddBox(doc.get(), vec3(-64, -64, -64), vec3(64, 64, 64), true);
    doc->UpdateSelectionInterface();
    // Logical sizes whose device halves are no whole logical point at 1.25,
    // 1.5 (both) and 2 (the odd one).
    const QSize sizes[] = {{330, 250}, {331, 243}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE("scale " + std::to_string(scale) + ", view " + std::to_string(size.width()) + "x" +
                     std::to_string(size.height()));
        // The shell's pane goes before its view.
        shell.reset();
        delete view;
        shell = std::make_unique<ViewTestShell>(doc.get());
        view = ShowMapView(doc.get(), CMapView::kPerspective, size.width(), size.height());
        shell->AddView(view);
        view->m_vCamera = vec3(0, -400, 0);
        view->SetGridSnap(false);
        QWidget* w = view->GetWidget();
        ASSERT_DOUBLE_EQ(w->devicePixelRatioF(), scale);
        w->installEventFilter(&recorder);
        const QPoint centre(int(view->m_fHalfWidth), int(view->m_fHalfHeight));

        // Two drags: the first only sideways, the second also along the
        // arrow, then sideways again.
        for (const bool along : {false, true}) {
            SCOPED_TRACE(along ? "along the arrow" : "only sideways");
            QPoint press;
            CSelDrag3D_Manipulator* arrow = Arrow(&press);
            ASSERT_NE(arrow, nullptr);
            ASSERT_TRUE(PointerTo(w->mapToGlobal(press)));
            const vec3 start = box->m_mins;
            const int undo = UndoCount();
            const size_t before = recorder.moves.size();
            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, press);
            // The drag puts the pointer on the logical point nearest the
            // view's centre, and the view reads it as the centre.
            ASSERT_TRUE(WaitFor([&] {
                return recorder.moves.size() > before && recorder.moves.back().toPoint() == QCursor::pos();
            })) << "the pointer was not put on the centre";
            const QPoint onCentre = QCursor::pos();
            const QPointF device = QPointF(w->mapFromGlobal(onCentre)) * scale;
            EXPECT_LE(std::fabs(device.x() - view->m_fHalfWidth), scale / 2 + 1e-3) << device.x();
            EXPECT_LE(std::fabs(device.y() - view->m_fHalfHeight), scale / 2 + 1e-3) << device.y();
            EXPECT_EQ(QPoint(view->m_nLastX, view->m_nLastY), centre);

            auto sideways = [&](QPoint from) {
                for (int step = 1; step <= 20; ++step) {
                    ASSERT_TRUE(PointerTo(from + QPoint(step % 2 ? step : -step, 0))) << "step " << step;
                    ASSERT_EQ(view->m_nLastY, centre.y()) << "step " << step;
                }
            };
            sideways(onCentre);
            EXPECT_EQ(Vec(box->m_mins), Vec(start));
            EXPECT_EQ(UndoCount(), undo);

            vec3 moved(0, 0, 0);
            if (along) {
                // Ten logical pixels up: the travel in device pixels is the
                // move in units, exactly.
                const QPoint fromDevice = DevicePointer();
                const size_t sent = recorder.moves.size();
                ASSERT_TRUE(PointerTo(onCentre + QPoint(3, -10)));
                const QPointF reached = recorder.moves.at(sent) * scale;
                const float travel = box->m_mins.x - start.x;
                EXPECT_EQ(travel, float(fromDevice.y() - std::lround(reached.y())));
                EXPECT_NEAR(travel, 10 * scale, 1.0);
                moved = vec3(travel, 0, 0);
                EXPECT_EQ(Vec(box->m_mins), Vec(start + moved));
                // Put back on the centre, the pointer moves nothing more.
                ASSERT_TRUE(WaitFor([&] {
                    return QCursor::pos() == onCentre && recorder.moves.back().toPoint() == onCentre;
                })) << "the pointer was not put back on the centre";
                EXPECT_EQ(QPoint(view->m_nLastX, view->m_nLastY), centre);
                sideways(onCentre);
                EXPECT_EQ(Vec(box->m_mins), Vec(start + moved));
            }
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(QCursor::pos()));
            DrainEvents();
            EXPECT_EQ(Vec(box->m_mins), Vec(start + moved));
            EXPECT_EQ(UndoCount(), along ? undo + 1 : undo);
            if (along) {
                CUndoRedoAction* last = doc->GetUndoRedoManager()->GetUndoPosition();
                ASSERT_NE(last, nullptr);
                EXPECT_STREQ(last->GetTitle(), "Drag");
            }
        }

        // A camera drag puts the pointer on the centre as well: a pointer
        // that has not moved since moves the camera nothing.
        {
            SCOPED_TRACE("camera drag");
            const vec3 camera = view->m_vCamera;
            const QPoint press(int(view->m_fHalfWidth / scale) + 40, int(view->m_fHalfHeight / scale) + 30);
            ASSERT_TRUE(PointerTo(w->mapToGlobal(press)));
            const size_t before = recorder.moves.size();
            QTest::mousePress(w, Qt::MiddleButton, Qt::NoModifier, press);
            ASSERT_TRUE(WaitFor([&] {
                return recorder.moves.size() > before && recorder.moves.back().toPoint() == QCursor::pos();
            })) << "the pointer was not put on the centre";
            EXPECT_EQ(QPoint(view->m_nLastX, view->m_nLastY), centre);
            EXPECT_EQ(Vec(view->m_vCamera), Vec(camera));
            QTest::mouseRelease(w, Qt::MiddleButton, Qt::NoModifier, w->mapFromGlobal(QCursor::pos()));
            DrainEvents();
            EXPECT_EQ(Vec(view->m_vCamera), Vec(camera));
        }
        w->removeEventFilter(&recorder);
    }
}

// A drag along the arrow in steps of one and of two device pixels, up and
// down: the selection moves by the pointer's whole travel at every scale,
// the view's re-centres after each applied step losing none of it. With the
// grid on (16), the first upward step applies at 8 pixels, the first
// downward one at 9, each by one cell.
TEST_F(ScaledHandleDragAtOneScale, StepsOfOneAndTwoDevicePixelsMoveTheSelectionByTheirTravel)
{
    ASSERT_NE(XConnection(), nullptr);
    DocBox* box = AddBox(doc.get(), vec3(-64, -64, -64), vec3(64, 64, 64), true);
    doc->UpdateSelectionInterface();
    for (const QSize& size : {QSize(330, 250), QSize(331, 243)}) {
        SCOPED_TRACE("scale " + std::to_string(scale) + ", view " + std::to_string(size.width()) + "x" +
                     std::to_string(size.height()));
        shell.reset();
        delete view;
        shell = std::make_unique<ViewTestShell>(doc.get());
        view = ShowMapView(doc.get(), CMapView::kPerspective, size.width(), size.height());
        shell->AddView(view);
        view->m_vCamera = vec3(0, -400, 0);
        view->SetGridSize(16);
        QWidget* w = view->GetWidget();
        ASSERT_DOUBLE_EQ(w->devicePixelRatioF(), scale);
        w->installEventFilter(&recorder);

        // Presses the arrow and waits until the pointer is on the centre.
        auto press = [&] {
            QPoint at;
            ASSERT_NE(Arrow(&at), nullptr);
            ASSERT_TRUE(PointerTo(w->mapToGlobal(at)));
            const size_t before = recorder.moves.size();
            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_TRUE(WaitFor([&] {
                return recorder.moves.size() > before && recorder.moves.back().toPoint() == QCursor::pos();
            })) << "the pointer was not put on the centre";
        };
        auto release = [&] {
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(QCursor::pos()));
            DrainEvents();
        };
        // One step of the server's pointer, dy device pixels down; true once
        // the view has been told of a move since (each move event reads the
        // pointer as it is then).
        auto step = [&](int dy) {
            const QPoint to = DevicePointer() + QPoint(0, dy);
            PutDevicePointer(to);
            return WaitFor([&] { return !recorder.moves.empty(); });
        };

        view->SetGridSnap(false);
        for (const int pixels : {1, 2})
            for (const int sign : {-1, 1}) {
                SCOPED_TRACE(std::to_string(pixels) + "-pixel steps " + (sign < 0 ? "up" : "down"));
                const float start = box->m_mins.x;
                press();
                for (int i = 1; i <= 20 / pixels; ++i) {
                    recorder.moves.clear();
                    ASSERT_TRUE(step(sign * pixels)) << "step " << i;
                    ASSERT_EQ(box->m_mins.x - start, float(-sign * pixels * i)) << "after step " << i;
                }
                release();
                EXPECT_EQ(box->m_mins.x - start, float(-sign * 20));
            }

        view->SetGridSnap(true);
        for (const int sign : {-1, 1}) {
            SCOPED_TRACE(sign < 0 ? "snapped, up" : "snapped, down");
            const float start = box->m_mins.x;
            const int needed = sign < 0 ? 8 : 9;
            press();
            for (int i = 1; i <= needed; ++i) {
                recorder.moves.clear();
                ASSERT_TRUE(step(sign)) << "pixel " << i;
                ASSERT_EQ(box->m_mins.x - start, i < needed ? 0.0f : float(-sign * 16)) << "after pixel " << i;
            }
            release();
        }
        w->removeEventFilter(&recorder);
    }
}

}  // namespace

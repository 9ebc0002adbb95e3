// A move arrow's drag in a perspective view on screens of every scale Qt
// gives (1, 1.25, 1.5 and 2 device pixels to a logical one), in views of even
// and odd sizes, with the server's own pointer: the drag puts the pointer on
// the view's centre, and a pointer that moves only sideways moves nothing and
// leaves no undo step, while a move along the arrow moves the selection by
// its travel in device pixels, one and two of them at a time as well, and
// the grid takes the first step after 8 pixels up or 9 down; a camera drag's
// pointer put on the centre moves no camera. Fast drags of the arrows, the
// camera and a 2D scale box take the pointer's whole travel, and a move the
// program sends is read to the nearest device pixel.
// Each scale runs in a run of this program of its own, as Qt takes the scale
// once per process; a run that does not end is ended and its output shown.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "editor/views/CSelScale3D_Manipulator.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/tests/ViewShellTestSupport.h"

extern char** environ;

namespace {

// Set in the runs this program makes of itself, one per scale.
const char* const kOneScaleRun = "ORVEX_SCALED_DRAG_RUN";

// A run that does not end by then is ended: only against a broken program,
// well above what a loaded machine takes, and the runs of all scales stay
// below ctest's limit for the test.
constexpr std::chrono::seconds kScaleRunLimit{100};
constexpr std::chrono::seconds kAllScalesLimit{270};
// How long a run at one scale waits for one condition before it fails.
constexpr int kOneWaitMs = 30000;

struct Ran {
    bool ended = false;  // by itself; else it was stopped at the limit
    int status = -1;
    std::string output;
};

// This program again with QT_SCALE_FACTOR=scale, running only filter, its
// output read as it comes until it ends or the deadline passes.
Ran RunAtScale(const std::string& scale, const std::string& filter, std::chrono::steady_clock::time_point deadline)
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
    Ran ran;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (started) {
        // Until the run closes its output (it ends) or the deadline passes.
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd fd = {out[0], POLLIN, 0};
            const int ready = poll(&fd, 1, int(std::min<long long>(left.count(), 1000000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ran.ended = true;
                break;
            }
            ran.output.append(buffer, size_t(n));
        }
        if (!ran.ended)
            kill(pid, SIGKILL);
        while (waitpid(pid, &ran.status, 0) < 0 && errno == EINTR) {
        }
    }
    close(out[0]);
    return ran;
}

TEST(ScaledHandleDrag, AMoveArrowMovesOnlyWithTheMouseAlongItAtEveryScale)
{
    if (std::getenv(kOneScaleRun))
        GTEST_SKIP() << "a run at one scale";
    if (!HasXDisplay())
        GTEST_SKIP() << "no X display";
    const auto end = std::chrono::steady_clock::now() + kAllScalesLimit;
    for (const char* scale : {"1", "1.25", "1.5", "2"}) {
        const Ran ran = RunAtScale(scale, "ScaledHandleDragAtOneScale.*",
                                   std::min(end, std::chrono::steady_clock::now() + kScaleRunLimit));
        ASSERT_TRUE(ran.ended) << "the run at QT_SCALE_FACTOR=" << scale << " did not end and was stopped:\n"
                               << ran.output;
        EXPECT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0)
            << "QT_SCALE_FACTOR=" << scale << ":\n"
            << ran.output;
        EXPECT_NE(ran.output.find("[  PASSED  ] 4 tests."), std::string::npos) << "QT_SCALE_FACTOR=" << scale << ":\n"
                                                                              << ran.output;
    }
}

// A wait of a run at one scale: a condition that never holds fails the run
// with its message long before the run's limit.
bool Until(const std::function<bool()>& condition) { return WaitFor(condition, kOneWaitMs); }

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

// A pointer moved quickly, as a mouse moves it (from wherever it is, in
// device pixels): in bursts between the frames, while the view draws (after
// it read the pointer and before it puts it back on its centre) and after an
// event was made but before the view reads it. Counts what it moved.
class FastPointer : public QObject {
public:
    FastPointer(QPoint step, int whileDrawing, int beforeReads)
        : m_step(step), m_whileDrawing(whileDrawing), m_beforeReads(beforeReads)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_whileDrawing > 0) {
            --m_whileDrawing;
            Move();
        } else if (event->type() == QEvent::MouseMove && m_beforeReads > 0) {
            --m_beforeReads;
            Move();
        }
        return false;
    }
    void Move()
    {
        PutDevicePointer(DevicePointer() + m_step);
        travel += m_step;
    }
    QPoint travel;

private:
    QPoint m_step;
    int m_whileDrawing, m_beforeReads;
};

// Where the last mouse move the window system sent a window was, in its
// own (device) pixels: a window is given the pointer unrounded.
class WindowMoves : public QObject {
public:
    explicit WindowMoves(double scale) : m_scale(scale) { qApp->installEventFilter(this); }
    ~WindowMoves() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && receiver->isWindowType()) {
            const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition() * m_scale;
            last = QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
        }
        return false;
    }
    QPoint last{-1, -1};

private:
    double m_scale;
};

// A box the scale handles can scale.
class ScaleBox : public DocBox {
public:
    using DocBox::DocBox;
    void ScaleObject(const vec3& scale, const vec3& origin, const vec3&, const vec3&, const vec3&, const vec3&,
                     COrvexDoc*) override
    {
        const vec3 a = (m_mins - origin) * scale + origin, b = (m_maxs - origin) * scale + origin;
        m_mins = vec3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
        m_maxs = vec3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    }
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
        return Until([&] {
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
    // A logical point of the widget over a point of the world.
    QPoint Over(const vec3& p)
    {
        float x = 0, y = 0;
        if (view->GetViewType() == CMapView::kPerspective) {
            const vec3 d = p - view->m_vCamera;
            auto dot = [](const vec3& u, const vec3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
            const float h = std::tan(view->m_fFOV * 3.14159265f / 360.0f) * dot(d, view->m_Camera.m_xAxis);
            x = view->m_fHalfWidth - dot(d, view->m_Camera.m_yAxis) / h * view->m_fHalfHeight;
            y = view->m_fHalfHeight - dot(d, view->m_Camera.m_zAxis) / h * view->m_fHalfHeight;
        } else {
            const int i = view->GetViewType() == CMapView::kTop ? 1 : 2;
            view->MapXYToWinXY(p.x, p[i], &x, &y);
        }
        return QPoint(int(std::lround(x / scale)), int(std::lround(y / scale)));
    }
    // A logical point of the widget where picking gives the handle, on the
    // line from a to b.
    QPoint PickPoint(CManipulator* handle, const vec3& a, const vec3& b)
    {
        view->GetWidget()->grab();
        for (int i = 0; i <= 40; ++i) {
            const QPoint at = Over(a + (b - a) * (float(i) / 40.0f));
            const int box = view->PickBoxSize();
            if (R_PickObject(view, int(std::floor(at.x() * scale + 0.5)), int(std::floor(at.y() * scale + 0.5)), box, box,
                             R_PICK_HANDLES) == handle)
                return at;
        }
        return QPoint(-1, -1);
    }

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
            ASSERT_TRUE(Until([&] {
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
            if (HasFatalFailure())
                return;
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
                ASSERT_TRUE(Until([&] {
                    return QCursor::pos() == onCentre && recorder.moves.back().toPoint() == onCentre;
                })) << "the pointer was not put back on the centre";
                EXPECT_EQ(QPoint(view->m_nLastX, view->m_nLastY), centre);
                sideways(onCentre);
                if (HasFatalFailure())
                    return;
            if (HasFatalFailure())
                return;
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
            ASSERT_TRUE(Until([&] {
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
            ASSERT_TRUE(Until([&] {
                return recorder.moves.size() > before && recorder.moves.back().toPoint() == QCursor::pos();
            })) << "the pointer was not put on the centre";
        };
        auto release = [&] {
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(QCursor::pos()));
            DrainEvents();
        };
        // One step of the server's pointer, dy device pixels down; true once
        // the view has read the pointer where it went (told by the condition,
        // not by an event reaching the widget: Qt passes on no move to where
        // its last move event was, as a re-centre makes happen).
        auto step = [&](int dy, const std::function<bool()>& read) {
            const QPoint to = DevicePointer() + QPoint(0, dy);
            PutDevicePointer(to);
            return Until(read);
        };
        const int centreY = int(view->m_fHalfHeight);

        view->SetGridSnap(false);
        for (const int pixels : {1, 2})
            for (const int sign : {-1, 1}) {
                SCOPED_TRACE(std::to_string(pixels) + "-pixel steps " + (sign < 0 ? "up" : "down"));
                const float start = box->m_mins.x;
                press();
                if (HasFatalFailure())
                    return;
                for (int i = 1; i <= 20 / pixels; ++i) {
                    const float want = float(-sign * pixels * i);
                    ASSERT_TRUE(step(sign * pixels, [&] { return box->m_mins.x - start == want; }))
                        << "after step " << i << " the selection moved " << box->m_mins.x - start;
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
            if (HasFatalFailure())
                return;
            for (int i = 1; i <= needed; ++i) {
                // Below the first cell the view sees the whole travel and
                // moves nothing; at it, one cell.
                ASSERT_TRUE(step(sign, [&] {
                    return i < needed ? view->m_nLastY == centreY + sign * i : box->m_mins.x - start != 0.0f;
                })) << "pixel " << i << ": the view read " << view->m_nLastY - centreY;
                ASSERT_EQ(box->m_mins.x - start, i < needed ? 0.0f : float(-sign * 16)) << "after pixel " << i;
            }
            release();
        }
        w->removeEventFilter(&recorder);
    }
}

// Drags made quickly, with many moves of the pointer between the frames and
// across the view's re-centres: the move and scale arrows and the camera take
// the pointer's whole travel in device pixels, as does a 2D scale box, which
// follows the pointer without re-centres.
TEST_F(ScaledHandleDragAtOneScale, FastDragsTakeThePointersWholeTravel)
{
    ASSERT_NE(XConnection(), nullptr);
    enum Kind { kMoveArrow, kScaleArrow, kCamera, kCamera2D, kScaleBox };
    const struct {
        Kind kind;
        QPoint step;       // one move of the pointer, device pixels
        int bursts, moves;  // moves made in each burst between frames
        int whileDrawing, beforeReads;
        bool snap;         // grid 16
    } cases[] = {
        {kMoveArrow, {0, -4}, 4, 4, 6, 6, false},   {kMoveArrow, {0, 8}, 4, 2, 3, 3, false},
        {kMoveArrow, {0, -16}, 4, 3, 4, 4, true},   {kScaleArrow, {0, -4}, 4, 4, 6, 6, false},
        {kScaleArrow, {0, 3}, 3, 3, 4, 4, false},   {kCamera, {3, -4}, 4, 4, 6, 6, false},
        {kCamera, {-5, 2}, 3, 3, 4, 4, false},      {kCamera2D, {4, 3}, 4, 3, 5, 5, false},
        {kScaleBox, {7, 0}, 3, 2, 4, 4, false},
        {kScaleBox, {-3, 0}, 3, 3, 4, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(scale) + ", case " + std::to_string(&c - cases));
        doc->ClearSelection();
        doc->DeleteSelection();
        auto* box = new ScaleBox(vec3(-64, -64, -64), vec3(64, 64, 64));
        doc->AssignUID(box);
        doc->AddObjectToMap(box);
        doc->AddObjectToSelection(box);
        doc->UpdateSelectionInterface();
        shell.reset();
        delete view;
        shell = std::make_unique<ViewTestShell>(doc.get());
        const bool flat = c.kind == kScaleBox || c.kind == kCamera2D;
        view = ShowMapView(doc.get(), flat ? CMapView::kTop : CMapView::kPerspective, 331, 243);
        shell->AddView(view);
        view->m_vCamera = vec3(0, -400, 0);
        view->SetScale(0.5f);
        view->CalcSize();
        view->SetGridSize(16);
        view->SetGridSnap(c.snap);
        QWidget* w = view->GetWidget();
        w->installEventFilter(&recorder);
        // A drag ends when its window loses the focus: the window that took
        // the last one's place is the active one before the press.
        w->activateWindow();
        ASSERT_TRUE(Until([&] { return w->isActiveWindow(); })) << "the view's window did not become active";

        // The press, on the handle (or anywhere, for the camera).
        CManipulator* handle = nullptr;
        QPoint press(int(view->m_fHalfWidth / scale) + 40, int(view->m_fHalfHeight / scale) + 30);
        for (CManipulator* h = doc->GetManipulatorList()->head; h && !handle;
             h = static_cast<CManipulator*>(h->next)) {
            if (c.kind == kMoveArrow)
                if (auto* a = dynamic_cast<CSelDrag3D_Manipulator*>(h); a && a->m_vAxis.x > 0.5f)
                    handle = a;
            if (c.kind == kScaleArrow)
                if (auto* a = dynamic_cast<CSelScale3D_Manipulator*>(h); a && a->m_vAxis.x > 0.5f)
                    handle = a;
            if (c.kind == kScaleBox)
                if (auto* b = dynamic_cast<CSelScale_Manipulator*>(h);
                    b && b->m_vDirection.x > 0.5f && b->m_vDirection.y == 0 && b->m_vDirection.z > 0.5f)
                    handle = b;
        }
        const bool camera = c.kind == kCamera || c.kind == kCamera2D;
        if (!camera) {
            ASSERT_NE(handle, nullptr);
            if (auto* a = dynamic_cast<CVec3D_Manipulator*>(handle)) {
                view->GetWidget()->grab();  // an arrow's length is set as it draws
                press = PickPoint(a, a->Origin() + a->m_vAxis * 8.0f, a->Tip());
            } else {
                const vec3 o = static_cast<CSelScale_Manipulator*>(handle)->Origin();
                press = PickPoint(handle, o, o);
            }
            ASSERT_NE(press, QPoint(-1, -1)) << "no point picks the handle";
        }
        ASSERT_TRUE(PointerTo(w->mapToGlobal(press)));
        const vec3 mins = box->m_mins, maxs = box->m_maxs, eye = view->m_vCamera;
        const float centreX = view->m_fCenterX, centreY = view->m_fCenterY;
        const Qt::MouseButton button = camera ? Qt::MiddleButton : Qt::LeftButton;
        size_t before = recorder.moves.size();
        QTest::mousePress(w, button, Qt::NoModifier, press);
        if (handle)
            ASSERT_EQ(view->m_pCapturedPick, handle) << "the press missed the handle";
        if (c.kind != kScaleBox) {
            ASSERT_TRUE(Until([&] {
                return recorder.moves.size() > before && recorder.moves.back().toPoint() == QCursor::pos();
            })) << "the pointer was not put on the centre";
        }
        // A 2D box goes where the pointer is: measured from where a first
        // move of three device pixels put it (the press is within one of the
        // box's side).
        // Where the pointer landed on the centre.
        const QPoint landing = DevicePointer();
        WindowMoves windowMoves(scale);
        FastPointer pointer(c.step, c.whileDrawing, c.beforeReads);
        float edge = 0;
        if (c.kind == kScaleBox) {
            before = recorder.moves.size();
            PutDevicePointer(DevicePointer() + QPoint(c.step.x() > 0 ? 3 : -3, 0));
            ASSERT_TRUE(Until([&] { return recorder.moves.size() > before; }));
            edge = box->m_maxs.x;
            ASSERT_NE(edge, maxs.x) << "the box did not follow the pointer";
        }
        w->installEventFilter(&pointer);
        for (int burst = 0; burst < c.bursts; ++burst) {
            for (int i = 0; i < c.moves; ++i)
                pointer.Move();
            QCoreApplication::processEvents();
        }
        // The window system may send a move well after the pointer went
        // there. Once everything the moves brought is handled (the moves made
        // meanwhile included): a drag that re-centres has the pointer back
        // where it landed, with all of its travel taken or dropped; a 2D
        // box's window has been told of the pointer where it is.
        if (c.kind == kScaleBox)
            ASSERT_TRUE(Until([&] { return windowMoves.last == DevicePointer(); }));
        else
            ASSERT_TRUE(Until([&] { return DevicePointer() == landing; }))
                << "the pointer is " << (DevicePointer() - landing).y() << " device pixels off the centre";
        DrainEvents();
        w->removeEventFilter(&pointer);
        if (handle)
            EXPECT_EQ(view->m_pCapturedPick, handle) << "the drag ended before the release";
        else
            EXPECT_TRUE(view->m_bCameraDrag) << "the drag ended before the release";
        const QPoint travel = pointer.travel;
        SCOPED_TRACE("travel " + std::to_string(travel.x()) + "," + std::to_string(travel.y()));
        switch (c.kind) {
        case kMoveArrow:
            // Up the screen is along the arrow, a unit a device pixel.
            EXPECT_EQ(box->m_mins.x - mins.x, float(-travel.y()));
            EXPECT_EQ(box->m_maxs.x - maxs.x, float(-travel.y()));
            break;
        case kScaleArrow: EXPECT_NEAR((box->m_maxs.x - box->m_mins.x) - (maxs.x - mins.x), -travel.y(), 1e-3); break;
        case kCamera: {
            // Two units a device pixel, along the camera's left and up axes.
            const vec3 want = eye + view->m_Camera.m_yAxis * (2.0f * float(travel.x())) +
                              view->m_Camera.m_zAxis * (2.0f * float(travel.y()));
            EXPECT_NEAR(view->m_vCamera.x, want.x, 1e-2);
            EXPECT_NEAR(view->m_vCamera.y, want.y, 1e-2);
            EXPECT_NEAR(view->m_vCamera.z, want.z, 1e-2);
            break;
        }
        case kCamera2D:
            // Four units a device pixel (twice the pixel at the view's scale
            // of 0.5), the view's centre going against the pointer across
            // (left is -x in the top view) and with it up.
            EXPECT_NEAR(view->m_fCenterX - centreX, -4.0f * float(travel.x()), 1e-2);
            EXPECT_NEAR(view->m_fCenterY - centreY, 4.0f * float(travel.y()), 1e-2);
            break;
        case kScaleBox:
            // Two units a device pixel (the view's scale is 0.5), to the right.
            EXPECT_NEAR(box->m_maxs.x - edge, 2.0f * float(travel.x()), 1e-3);
            break;
        }
        QTest::mouseRelease(w, button, Qt::NoModifier, w->mapFromGlobal(QCursor::pos()));
        DrainEvents();
        w->removeEventFilter(&recorder);
        if (HasFatalFailure())
            return;
    }
}

// A move the program sends the widget while a drag has the pointer warped
// is no move of the server's pointer: its travel from where the pointer
// landed is read from its own point, to the nearest device pixel, both ways
// along both axes.
TEST_F(ScaledHandleDragAtOneScale, AMoveNotOfTheServersPointerIsReadToTheNearestDevicePixel)
{
    view = ShowMapView(doc.get(), CMapView::kPerspective, 331, 243);
    shell->AddView(view);
    QWidget* w = view->GetWidget();
    w->installEventFilter(&recorder);
    w->activateWindow();
    ASSERT_TRUE(Until([&] { return w->isActiveWindow(); })) << "the view's window did not become active";
    const QPoint press(int(view->m_fHalfWidth / scale) + 40, int(view->m_fHalfHeight / scale) + 30);
    ASSERT_TRUE(PointerTo(w->mapToGlobal(press)));
    const size_t before = recorder.moves.size();
    QTest::mousePress(w, Qt::MiddleButton, Qt::NoModifier, press);
    ASSERT_TRUE(Until([&] {
        return recorder.moves.size() > before && recorder.moves.back().toPoint() == QCursor::pos();
    })) << "the pointer was not put on the centre";
    const QPoint centre(int(view->m_fHalfWidth), int(view->m_fHalfHeight));
    ASSERT_EQ(QPoint(view->m_nLastX, view->m_nLastY), centre);
    // Where the pointer landed, in logical points of the screen.
    const QPointF landing = QPointF(DevicePointer()) / scale;
    for (const double along : {0.45, -0.45, 1.1, -1.1})
        for (const bool vertical : {false, true}) {
            const QPointF offset = vertical ? QPointF(0, along) : QPointF(along, 0);
            const QPointF global = landing + offset;
            QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, Qt::MiddleButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(w, &move);
            const QPoint want = centre + QPoint(int(std::lround(offset.x() * scale)), int(std::lround(offset.y() * scale)));
            EXPECT_EQ(QPoint(view->m_nLastX, view->m_nLastY), want)
                << "moved " << offset.x() << "," << offset.y() << " logical: the view read "
                << view->m_nLastX - centre.x() << "," << view->m_nLastY - centre.y();
            DrainEvents();
        }
    QTest::mouseRelease(w, Qt::MiddleButton, Qt::NoModifier, w->mapFromGlobal(QCursor::pos()));
    DrainEvents();
    w->removeEventFilter(&recorder);
}

}  // namespace

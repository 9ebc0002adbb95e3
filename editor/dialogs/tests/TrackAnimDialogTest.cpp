// The track animation window and its time table: text to milliseconds and
// back, the slider, applying totals and segment times, the key lists and
// their messages, scrubbing, camera and rigid-group animation, playback
// start, stop and quit, and the window's keys.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/CKeyframeDialog.h"
#include "editor/dialogs/CScriptKeyframeDialog.h"
#include "editor/dialogs/CTrackAnimDialog.h"
#include "editor/dialogs/TrackTimes.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/IDocViews.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/SysGlobals.h"
#include "foundation/tests/OffscreenApp.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

TEST(TrackTimes, TextBecomesMillisecondsExactly)
{
    const struct {
        const char* text;
        int ms;
    } cases[] = {
        {"1.0001", 1001}, {"1.001", 1001}, {"1.0000", 1000}, {"0.127", 127},  {"0.254", 254},
        {"1.5", 1500},    {"3", 3000},     {" 2.25", 2250},  {"abc", 0},      {"", 0},
        {"-1.5", -1500},  {"-0.0019", -1}, {"2e0", 2000},    {"99999999", INT_MAX},
        {"2147483.647", INT_MAX}, {"2147483.648", INT_MAX}, {"-99999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ms, TrackTime_FromText(c.text)) << c.text;
    // Which texts lie past the int range.
    const struct {
        const char* text;
        bool beyond;
    } ranges[] = {{"2147483.647", false}, {"2147483.6471", true}, {"2147483.648", true}, {"99999999", true},
                  {"-2147483.648", false}, {"-2147483.649", true}, {"3e6", true}, {"2e6", false}, {"1.5", false}};
    for (const auto& r : ranges) {
        bool beyond = !r.beyond;
        TrackTime_FromText(r.text, &beyond);
        EXPECT_EQ(r.beyond, beyond) << r.text;
    }
    EXPECT_EQ(0, TrackTime_FromText(nullptr));
}

TEST(TrackTimes, WhatIsShownReadsBackAsTheSameTime)
{
    EXPECT_STREQ("1.500", TrackTime_ToText(1500).c_str());
    EXPECT_STREQ("0.005", TrackTime_ToText(5).c_str());
    EXPECT_STREQ("-0.005", TrackTime_ToText(-5).c_str());
    EXPECT_STREQ("2147483.647", TrackTime_ToText(INT_MAX).c_str());
    // Every time of the first minutes, and a spread beyond.
    for (int t = 0; t < 300000; ++t)
        ASSERT_EQ(t, TrackTime_FromText(TrackTime_ToText(t).c_str())) << t;
    for (int64_t t = 300000; t <= INT_MAX; t += 7919 * 131)
        ASSERT_EQ(int(t), TrackTime_FromText(TrackTime_ToText(int(t)).c_str())) << t;
}

TEST(TrackTimes, SliderPositionsAndTimes)
{
    EXPECT_EQ(5000, TrackTime_SliderPosition(1500, 3000));
    EXPECT_EQ(0, TrackTime_SliderPosition(1500, 0));
    EXPECT_EQ(10000, TrackTime_SliderPosition(3000, 3000));
    EXPECT_EQ(1500, TrackTime_FromSlider(5000, 3000));
    EXPECT_EQ(0, TrackTime_FromSlider(5000, 0));
}

// Records what the window does to the views.
class TrackViews : public IDocViews {
public:
    int kinds[kViewCount] = {2, 32, 8, 1};
    int GetViewKind(int i) override { return kinds[i]; }
    void GetViewAxes(int, vec3*, vec3*) override {}
    void SetCamera(int i, const vec3& p, const vec3& a) override
    {
        cameraView = i;
        position = p;
        angles = a;
    }
    void SetViewCentre(int, float, float) override {}
    void RedrawNow(int i) override { redrawn.push_back(i); }
    int GetActiveView() override { return 0; }
    void KillTrackPicks(CPickObject*) override {}
    void SetFieldOfView(int, float degrees) override { fov = degrees; }
    bool GetCameraAngles(int, vec3* a) override
    {
        *a = vec3(10, 20, 30);
        return true;
    }
    int cameraView = -1;
    vec3 position, angles;
    float fov = 0;
    std::vector<int> redrawn;
};

// A box that keeps its corners; restoring from its snapshot copies them.
class AnimBox : public CMapObject {
public:
    AnimBox(const vec3& mins, const vec3& maxs) : m_mins(mins), m_maxs(maxs) {}
    AnimBox(const AnimBox& src) : CMapObject(src), m_mins(src.m_mins), m_maxs(src.m_maxs) {}
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return (m_mins + m_maxs) * 0.5f; }
    void SetObjectWorldPos(const vec3& pos, COrvexDoc*) override
    {
        const vec3 d = pos - GetObjectWorldPos();
        m_mins = m_mins + d;
        m_maxs = m_maxs + d;
    }
    int GetClass() override { return kClassEntity; }
    CMapObject* Clone() override { return new AnimBox(*this); }
    vec3 m_mins, m_maxs;

protected:
    void CopyObject(CMapObject* src, COrvexDoc*) override
    {
        auto* b = static_cast<AnimBox*>(src);
        m_mins = b->m_mins;
        m_maxs = b->m_maxs;
    }
};

// The window with its value dialogs answered by the test.
class ScriptedTrackDialog : public CTrackAnimDialog {
public:
    using CTrackAnimDialog::eventFilter;
    struct Answer {
        const char* time;
        const char* value;
        bool ok = true;
    };
    std::vector<Answer> answers;
    std::vector<std::string> titles, values, proposedTimes;

protected:
    int RunKeyframeDialog(CKeyframeDialog& d) override
    {
        titles.push_back(d.m_title.c_str());
        values.push_back(d.m_valueText.c_str());
        proposedTimes.push_back(d.m_timeText.c_str());
        return Answer1(&d.m_timeText, &d.m_valueText);
    }
    int RunScriptKeyframeDialog(CScriptKeyframeDialog& d) override
    {
        values.push_back(d.m_scriptText.c_str());
        return Answer1(&d.m_timeText, &d.m_scriptText);
    }

private:
    int Answer1(CString* time, CString* value)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted keyframe dialog";
            return QDialog::Rejected;
        }
        const Answer a = answers.front();
        answers.erase(answers.begin());
        if (!a.ok)
            return QDialog::Rejected;
        *time = a.time;
        *value = a.value;
        return QDialog::Accepted;
    }
};

std::vector<int> Times(CSplineTrack* t, int kind)
{
    std::vector<int> out;
    for (CSplineKeyFrame* k = t->GetKeyList(kind)->head; k; k = static_cast<CSplineKeyFrame*>(k->next))
        out.push_back(k->m_nTime);
    return out;
}

QString Plain(QString text) { return text.remove('&'); }

class TrackDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        m_doc.SetViews(&m_views);
        // Two segments of 1 s and 2 s along x, two rotation keys.
        m_track = new CSplineTrack;
        m_track->AddSegment(vec3(0, 0, 0), vec3(100, 0, 0), vec3(200, 0, 0), vec3(300, 0, 0), 1000);
        m_track->AddSegment(vec3(300, 0, 0), vec3(400, 0, 0), vec3(500, 0, 0), vec3(600, 0, 0), 2000);
        m_track->RecalcSegmentTimes();
        m_track->AddKeyFrame(CSplineTrack::kRotationKeys, 0, vec3::zero, nullptr);
        m_track->AddKeyFrame(CSplineTrack::kRotationKeys, 1000, vec3(0, 0, 90), nullptr);
        m_doc.AssignUID(m_track);
        m_doc.AddObjectToMap(m_track);
        m_dialog.SetClock([this] { return m_now; });
        m_dialog.SetTrack(m_track, &m_doc, Segment(0));
    }
    void TearDown() override
    {
        m_dialog.SetTrack(nullptr, nullptr, nullptr);
        m_doc.SetViews(nullptr);
    }
    CSplineSegment* Segment(int i)
    {
        CSplineSegment* s = m_track->GetSegments()->head;
        while (i-- && s)
            s = static_cast<CSplineSegment*>(s->next);
        return s;
    }
    QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(m_dialog.Control(id)); }
    QListWidget* List(int id) { return static_cast<QListWidget*>(m_dialog.Control(id)); }
    QPushButton* Button(int id) { return static_cast<QPushButton*>(m_dialog.Control(id)); }
    void Type(int id, const char* text)
    {
        QLineEdit* e = Edit(id);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    bool Key(QObject* target, int key, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Comma ? "," : "", repeat);
        return m_dialog.eventFilter(target, &event);
    }

    // The application object before any widget.
    struct App {
        App() { TestApp(); }
    } m_app;
    TrackViews m_views;
    COrvexDoc m_doc;
    CSplineTrack* m_track = nullptr;
    ScriptedTrackDialog m_dialog;
    ScriptedPrompts m_prompts;
    int64_t m_now = 0;
};

TEST_F(TrackDialogTest, ControlsFollowTheTrackAndTheSegment)
{
    EXPECT_TRUE(m_dialog.Control(CTrackAnimDialog::kTotalTime)->isEnabled());
    EXPECT_TRUE(m_dialog.Control(CTrackAnimDialog::kEndTime)->isEnabled());
    EXPECT_EQ("3.000", Edit(CTrackAnimDialog::kTotalTime)->text());
    EXPECT_EQ("1.000", Edit(CTrackAnimDialog::kEndTime)->text());
    EXPECT_EQ("Start Time: 0.000", static_cast<QLabel*>(m_dialog.Control(CTrackAnimDialog::kStartTime))->text());
    ASSERT_EQ(2, List(CTrackAnimDialog::kRotationList)->count());
    EXPECT_EQ("T:1.000", List(CTrackAnimDialog::kRotationList)->item(1)->text());
    // Untouched fields read back exactly: nothing to apply.
    EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kApply)->isEnabled());

    m_dialog.SetTrack(m_track, &m_doc, nullptr);
    EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kEndTime)->isEnabled());
    EXPECT_EQ("", Edit(CTrackAnimDialog::kEndTime)->text());
    EXPECT_EQ("Start Time:", static_cast<QLabel*>(m_dialog.Control(CTrackAnimDialog::kStartTime))->text());
    m_dialog.SetTrack(nullptr, nullptr, nullptr);
    EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kTotalTime)->isEnabled());
    EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kPlay)->isEnabled());
    EXPECT_EQ(0, List(CTrackAnimDialog::kRotationList)->count());
}

TEST_F(TrackDialogTest, AfterItsSegmentIsDeletedNoSegmentALaterSplitMakesBecomesTheWindows)
{
    // The segment menu's edits, as it reports them: the window's segment
    // deleted, then splits, each making a new segment.
    m_dialog.SetTrack(m_track, &m_doc, Segment(1));
    m_track->DeleteSegment(Segment(1));
    m_track->RecalcSegmentTimes();
    m_dialog.TrackEdited(m_track);
    ASSERT_EQ(nullptr, m_dialog.GetSegment());
    for (int i = 0; i < 8; ++i) {
        m_track->SplitSegment(Segment(i % m_track->GetSegmentCount()));
        m_track->RecalcSegmentTimes();
        m_dialog.TrackEdited(m_track);
        EXPECT_EQ(nullptr, m_dialog.GetSegment()) << i;
        EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kEndTime)->isEnabled()) << i;
        auto* start = static_cast<QLabel*>(m_dialog.Control(CTrackAnimDialog::kStartTime));
        EXPECT_EQ("Start Time:", start->text().toStdString()) << i;
    }
}

TEST_F(TrackDialogTest, ATypedTotalStretchesEveryTimeAndTheSameTotalChangesNothing)
{
    Type(CTrackAnimDialog::kTotalTime, "3.000");
    EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kApply)->isEnabled());
    m_dialog.OnApply();
    EXPECT_EQ(3000, m_track->GetTotalTime());
    EXPECT_EQ((std::vector<int>{0, 1000}), Times(m_track, CSplineTrack::kRotationKeys));

    Type(CTrackAnimDialog::kTotalTime, "6");
    EXPECT_TRUE(m_dialog.Control(CTrackAnimDialog::kApply)->isEnabled());
    QTest::mouseClick(Button(CTrackAnimDialog::kApply), Qt::LeftButton);
    EXPECT_EQ(6000, m_track->GetTotalTime());
    EXPECT_EQ(2000, Segment(0)->m_nDuration);
    EXPECT_EQ(2000, Segment(1)->m_nStart);
    EXPECT_EQ((std::vector<int>{0, 2000}), Times(m_track, CSplineTrack::kRotationKeys));
    EXPECT_EQ("T:2.000", List(CTrackAnimDialog::kRotationList)->item(1)->text());
    EXPECT_FALSE(m_dialog.Control(CTrackAnimDialog::kApply)->isEnabled());

    // A total of zero would lose every time: refused.
    m_prompts.ExpectBox(IDOK);
    Type(CTrackAnimDialog::kTotalTime, "0");
    m_dialog.OnApply();
    EXPECT_EQ(6000, m_track->GetTotalTime());
    ASSERT_EQ(1u, m_prompts.Shown().size());
    EXPECT_EQ("Error!|The track's total time must be greater than zero!", m_prompts.Shown()[0]);
}

// Times are whole milliseconds in an int: a total, an end or a duration
// that would take the track past 2147483.647 s is refused with a message
// naming that, and the largest total itself is taken without any time
// turning negative.
TEST_F(TrackDialogTest, TimesPastTheLargestATrackHoldsAreRefusedNamingIt)
{
    auto* track = new CSplineTrack;
    track->AddSegment(vec3(0, 0, 0), vec3(100, 0, 0), vec3(200, 0, 0), vec3(300, 0, 0), 15000);
    track->AddSegment(vec3(300, 0, 0), vec3(400, 0, 0), vec3(500, 0, 0), vec3(600, 0, 0), 15000);
    track->RecalcSegmentTimes();
    track->AddKeyFrame(CSplineTrack::kRotationKeys, 30000, vec3(0, 0, 90), nullptr);
    m_doc.AssignUID(track);
    m_doc.AddObjectToMap(track);
    const char* const message = "Error!|The track's total time cannot be greater than 2147483.647!";
    auto segment = [&](int i) {
        CSplineSegment* s = track->GetSegments()->head;
        while (i-- && s)
            s = static_cast<CSplineSegment*>(s->next);
        return s;
    };
    m_dialog.SetTrack(track, &m_doc, segment(0));

    const struct {
        int field;
        const char* typed;
    } refused[] = {
        {CTrackAnimDialog::kTotalTime, "2147483.648"},
        {CTrackAnimDialog::kTotalTime, "99999999"},
        {CTrackAnimDialog::kEndTime, "2147483.647"},  // with the second segment's 15 s
        {CTrackAnimDialog::kEndTime, "2147484"},
        {CTrackAnimDialog::kDuration, "2147468.648"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        m_dialog.SetTrack(track, &m_doc, segment(0));
        m_prompts.ExpectBox(IDOK);
        const size_t shown = m_prompts.Shown().size();
        Type(c.field, c.typed);
        m_dialog.OnApply();
        ASSERT_EQ(shown + 1, m_prompts.Shown().size());
        EXPECT_EQ(message, m_prompts.Shown().back());
        EXPECT_EQ(30000, track->GetTotalTime());
        EXPECT_EQ(15000, segment(0)->m_nDuration);
        EXPECT_EQ(30000, segment(1)->m_nEnd);
    }

    // The largest itself: every time stays in the track, none negative.
    const size_t shown = m_prompts.Shown().size();
    m_dialog.SetTrack(track, &m_doc, segment(0));
    Type(CTrackAnimDialog::kTotalTime, "2147483.647");
    m_dialog.OnApply();
    EXPECT_EQ(shown, m_prompts.Shown().size());
    const int total = track->GetTotalTime();
    EXPECT_GT(total, INT_MAX - 2);
    EXPECT_EQ(segment(1)->m_nEnd, total);
    EXPECT_EQ(segment(0)->m_nEnd, segment(1)->m_nStart);
    EXPECT_GT(segment(1)->m_nStart, 0);
    // Each time is truncated on its own: the key at the old end may come a
    // millisecond after the segments' truncated sum.
    for (int t : Times(track, CSplineTrack::kRotationKeys))
        EXPECT_TRUE(t > 0 && t >= total - 1) << t;
    EXPECT_EQ(TrackTime_ToText(total).c_str(), Edit(CTrackAnimDialog::kTotalTime)->text().toStdString());
    EXPECT_NE('-', Edit(CTrackAnimDialog::kTotalTime)->text().toStdString()[0]);
    m_dialog.SetTrack(m_track, &m_doc, Segment(0));
}

// Forwards a document's track news to the window, as the main frame does.
class TrackWindowDialogs : public IDocDialogs {
public:
    explicit TrackWindowDialogs(CTrackAnimDialog* window) : m_window(window), m_previous(sysDocDialogs)
    {
        sysDocDialogs = this;
    }
    ~TrackWindowDialogs() override { sysDocDialogs = m_previous; }
    void HideCheckMap() override {}
    void ResetCheckMap() override {}
    void ClearTrackAnimation() override { m_window->SetTrack(nullptr, nullptr, nullptr); }
    void HideTrackAnimation() override { m_window->HideWithMode(); }
    void ForgetTrack(CSplineTrack* track) override { m_window->TrackGone(track); }
    void TrackDestroyed(CSplineTrack* track) override { m_window->TrackDestroyed(track); }
    void UndoApplied(COrvexDoc* doc) override { m_window->TakeBackTrack(doc); }
    void TrackEdited(CSplineTrack* track) override { m_window->TrackEdited(track); }
    bool ChooseGameType(const char*, const char*, CString*) override { return false; }
    void BuildPluginMenus(COrvexDoc*) override {}

private:
    CTrackAnimDialog* m_window;
    IDocDialogs* m_previous;
};

CSplineTrack* FirstTrack(COrvexDoc* doc)
{
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            if (auto* t = dynamic_cast<CSplineTrack*>(o))
                return t;
    return nullptr;
}

int PlaceOf(CSplineTrack* track, CSplineSegment* segment)
{
    int i = 0;
    for (CSplineSegment* s = track->GetSegments()->head; s; s = static_cast<CSplineSegment*>(s->next), ++i)
        if (s == segment)
            return i;
    return -1;
}

// A split saved with its undo step and read back: the track the steps put
// back has segments of other identities, so the window finds its segment by
// its place. Undo takes the split's new half away (the window has no segment
// then); Redo brings it back, and the window onto it.
TEST(TrackDialogAfterReopen, UndoThenRedoOfASplitKeepsTheWindowOnItsSegment)
{
    TestApp();
    DocGameGuard guard;
    const std::string path = guard.folder.Native("split.ovx");
    {
        std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
        ASSERT_NE(doc, nullptr);
        auto* track = new CSplineTrack;
        track->AddSegment(vec3(0, 0, 0), vec3(100, 0, 0), vec3(200, 0, 0), vec3(300, 0, 0), 1000);
        track->AddSegment(vec3(300, 0, 0), vec3(400, 0, 0), vec3(500, 0, 0), vec3(600, 0, 0), 2000);
        track->RecalcSegmentTimes();
        doc->AssignUID(track);
        doc->AddObjectToSelection(track);
        CGenericUndoRedoAction* step = doc->GenericUndoRedoFromSelection();
        ASSERT_NE(step, nullptr);
        step->SetTitle("Split SplineTrack Segment");
        track->SplitSegment(static_cast<CSplineSegment*>(track->GetSegments()->head->next));
        track->RecalcSegmentTimes();
        ASSERT_EQ(3, track->GetSegmentCount());
        ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    }
    CTrackAnimDialog window;
    TrackWindowDialogs dialogs(&window);
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE("the window on segment " + std::to_string(place));
        COrvexDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        CSplineTrack* track = FirstTrack(&doc);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(3, track->GetSegmentCount());
        CSplineSegment* segment = track->GetSegments()->head;
        for (int i = 0; i < place; ++i)
            segment = static_cast<CSplineSegment*>(segment->next);
        window.ShowTrack(track, &doc, segment);
        ASSERT_EQ(segment, window.GetSegment());

        doc.OnEditUndo();
        track = FirstTrack(&doc);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(2, track->GetSegmentCount());
        // The new half (the third) is gone with the split.
        EXPECT_EQ(place < 2 ? place : -1, window.GetSegment() ? PlaceOf(track, window.GetSegment()) : -1);

        doc.OnEditRedo();
        track = FirstTrack(&doc);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(3, track->GetSegmentCount());
        ASSERT_NE(nullptr, window.GetSegment()) << "no segment after the redo";
        EXPECT_EQ(place, PlaceOf(track, window.GetSegment()));
        window.DocumentClosing(&doc);
        doc.OnCloseDocument();
    }
}

TEST_F(TrackDialogTest, SegmentEndsMustLieAfterTheirStart)
{
    m_dialog.SetTrack(m_track, &m_doc, Segment(1));
    m_prompts.ExpectBox(IDOK);
    Type(CTrackAnimDialog::kEndTime, "1.000");
    m_dialog.OnApply();
    ASSERT_EQ(1u, m_prompts.Shown().size());
    EXPECT_EQ("Error!|The spline segments end time must be greater than it's start time!", m_prompts.Shown()[0]);
    EXPECT_EQ(2000, Segment(1)->m_nDuration);

    m_dialog.SetTrack(m_track, &m_doc, Segment(0));
    Type(CTrackAnimDialog::kEndTime, "1.5");
    m_dialog.OnApply();
    EXPECT_EQ(1500, Segment(0)->m_nDuration);
    EXPECT_EQ(1500, Segment(1)->m_nStart);
    EXPECT_EQ(3500, Segment(1)->m_nEnd);
    EXPECT_EQ("3.500", Edit(CTrackAnimDialog::kTotalTime)->text());

    Type(CTrackAnimDialog::kDuration, "0.25");
    m_dialog.OnApply();
    EXPECT_EQ(250, Segment(0)->m_nDuration);
    EXPECT_EQ(250, Segment(1)->m_nStart);
}

TEST_F(TrackDialogTest, KeysAreAddedEditedAndDeletedWithTheirMessages)
{
    // At a time that has a key: the message and no new key.
    m_prompts.ExpectBox(IDOK);
    m_dialog.answers = {{"1.000", "0 0 45"}};
    m_dialog.OnAddRotation();
    EXPECT_EQ("Error!|A keyframe already exists at the specified time!", m_prompts.Shown().at(0));
    EXPECT_EQ(2u, Times(m_track, CSplineTrack::kRotationKeys).size());

    m_dialog.answers = {{"0.5", "0 0 45"}};
    m_dialog.OnAddRotation();
    EXPECT_EQ((std::vector<int>{0, 500, 1000}), Times(m_track, CSplineTrack::kRotationKeys));
    EXPECT_EQ("Add Rotation Keyframe", m_dialog.titles.back());
    EXPECT_EQ(" 0.00 0.00 0.00", m_dialog.values.back());

    // Editing without touching the time never meets its own key.
    QListWidget* list = List(CTrackAnimDialog::kRotationList);
    list->setCurrentRow(1);
    m_dialog.answers = {{"0.500", "1 2 3"}};
    m_dialog.OnEditRotation();
    EXPECT_EQ("Edit Rotation Keyframe @ 0.500", m_dialog.titles.back());
    EXPECT_EQ("0.00 0.00 45.00", m_dialog.values.back());
    EXPECT_EQ(1u, m_prompts.Shown().size());
    auto* k = static_cast<CSplineKeyFrame*>(m_track->GetKeyList(0)->head->next);
    EXPECT_FLOAT_EQ(3.0f, k->m_vValue.z);
    // A cancelled dialog changes nothing.
    list->setCurrentRow(1);
    m_dialog.answers = {{"", "", false}};
    m_dialog.OnEditRotation();
    EXPECT_EQ((std::vector<int>{0, 500, 1000}), Times(m_track, CSplineTrack::kRotationKeys));

    m_dialog.answers = {{"2", "60"}};
    m_dialog.OnAddFieldOfView();
    EXPECT_EQ((std::vector<int>{2000}), Times(m_track, CSplineTrack::kFieldOfViewKeys));
    m_dialog.answers = {{"2.5", "open door"}, {"2.5", "again"}};
    m_dialog.OnAddEvent();
    m_prompts.ExpectBox(IDOK);
    m_dialog.OnAddEvent();
    EXPECT_EQ("Error!|An event already exists at the specified time!", m_prompts.Shown().back());
    EXPECT_STREQ("open door", m_track->GetKeyList(2)->head->m_strText.c_str());

    // Delete in a list removes that key.
    list->setCurrentRow(0);
    EXPECT_TRUE(Key(list, Qt::Key_Delete));
    EXPECT_EQ((std::vector<int>{500, 1000}), Times(m_track, CSplineTrack::kRotationKeys));
    EXPECT_EQ(2, list->count());
    EXPECT_TRUE(m_prompts.AllUsed());
}

TEST_F(TrackDialogTest, ScrubbingSetsTheTimeAndMovesTheCamera)
{
    static_cast<QCheckBox*>(m_dialog.Control(CTrackAnimDialog::kAnimateCamera))->setChecked(true);
    m_dialog.OnHScroll(5000);
    EXPECT_EQ(1500, m_dialog.GetTime());
    EXPECT_EQ("1.500", Edit(CTrackAnimDialog::kTime)->text());
    EXPECT_EQ(3, m_views.cameraView);
    vec3 p, a;
    float fov;
    m_track->Evaluate(1500, &p, &a, &fov);
    EXPECT_FLOAT_EQ(p.x, m_views.position.x);
    EXPECT_FLOAT_EQ(90.0f, m_views.angles.z);
    EXPECT_FLOAT_EQ(90.0f, m_views.fov);
    EXPECT_EQ(std::vector<int>{3}, m_views.redrawn);

    // Typing a time moves the slider without scrolling back into the time.
    Type(CTrackAnimDialog::kTime, "1.0001");
    EXPECT_EQ(1001, m_dialog.GetTime());
    EXPECT_EQ(3337, static_cast<QSlider*>(m_dialog.Control(CTrackAnimDialog::kSlider))->value());
    EXPECT_EQ(1001, m_dialog.GetTime());

    // With the camera, a new rotation key starts from its angles.
    m_dialog.answers = {{"2", "0 0 0", false}};
    m_dialog.OnAddRotation();
    EXPECT_EQ(" 10.00 20.00 30.00", m_dialog.values.back());
}

TEST_F(TrackDialogTest, TheSelectionMovesAsOneRigidGroup)
{
    auto* a = new AnimBox(vec3(-8, -8, -8), vec3(8, 8, 8));     // centre (0, 0, 0)
    auto* b = new AnimBox(vec3(56, -8, -8), vec3(72, 8, 8));    // centre (64, 0, 0)
    auto* c = new AnimBox(vec3(0, 0, 0), vec3(1, 1, 1));        // not in animation mode
    for (AnimBox* box : {a, b}) {
        m_doc.AssignUID(box);
        m_doc.AddObjectToSelection(box);
        box->SetInAnimationMode(&m_doc, true);
    }
    m_doc.AssignUID(c);
    m_doc.AddObjectToSelection(c);
    // At 1 s the track is at (300, 0, 0) turned 90 degrees about z.
    m_dialog.OnHScroll(3334);
    ASSERT_EQ(1001, m_dialog.GetTime());
    m_dialog.OnUpdateTime();
    Type(CTrackAnimDialog::kTime, "1");
    ASSERT_EQ(1000, m_dialog.GetTime());
    vec3 p;
    m_track->Evaluate(1000, &p, nullptr, nullptr);
    const vec3 pa = a->GetObjectWorldPos();
    const vec3 pb = b->GetObjectWorldPos();
    const vec3 centre = (pa + pb) * 0.5f;
    EXPECT_NEAR(p.x, centre.x, 1e-3);
    EXPECT_NEAR(p.y, centre.y, 1e-3);
    EXPECT_NEAR(64.0f, std::sqrt((pb.x - pa.x) * (pb.x - pa.x) + (pb.y - pa.y) * (pb.y - pa.y)), 1e-3);
    // Turned by 90 degrees about z: the pair now lies along y.
    EXPECT_NEAR(pa.x, pb.x, 1e-3);
    EXPECT_NEAR(64.0f, std::fabs(pb.y - pa.y), 1e-3);
    vec3 angles;
    a->GetAnimAngles(&angles);
    EXPECT_FLOAT_EQ(90.0f, angles.z);
    // The object without a pose stays where it is.
    EXPECT_FLOAT_EQ(0.5f, c->GetObjectWorldPos().x);
    m_doc.ClearSelection();
}

TEST_F(TrackDialogTest, PlaybackStartsStopsAndEndsWithTheTrack)
{
    QPushButton* play = Button(CTrackAnimDialog::kPlay);
    // No perspective view: the message, and the button still reads Play.
    m_views.kinds[3] = 2;
    m_prompts.ExpectBox(IDOK);
    m_dialog.OnPlay();
    EXPECT_EQ("Error!|Please make one of your views a Perspective.", m_prompts.Shown().at(0));
    EXPECT_FALSE(m_dialog.IsPlaying());
    EXPECT_EQ("Play", Plain(play->text()));
    m_views.kinds[3] = 1;

    m_now = 5000000;
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(m_dialog.IsPlaying());
    EXPECT_EQ("Stop", Plain(play->text()));
    EXPECT_EQ(0, m_dialog.GetTime());
    // Passes shorter than a millisecond still add up.
    for (int i = 0; i < 10; ++i) {
        m_now += 400;
        m_dialog.OnPlayTick();
    }
    EXPECT_EQ(4, m_dialog.GetTime());
    m_now += 1496000;
    m_dialog.OnPlayTick();
    EXPECT_EQ(1500, m_dialog.GetTime());
    EXPECT_EQ("1.500", Edit(CTrackAnimDialog::kTime)->text());
    EXPECT_EQ(5000, static_cast<QSlider*>(m_dialog.Control(CTrackAnimDialog::kSlider))->value());
    // Stop.
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(m_dialog.IsPlaying());
    EXPECT_EQ("Play", Plain(play->text()));

    // The end of the track ends playback.
    m_dialog.OnPlay();
    m_now += 10000000;
    m_dialog.OnPlayTick();
    EXPECT_EQ(3000, m_dialog.GetTime());
    EXPECT_FALSE(m_dialog.IsPlaying());

    // The document closing (no track) ends it.
    m_dialog.OnPlay();
    ASSERT_TRUE(m_dialog.IsPlaying());
    m_dialog.SetTrack(nullptr, nullptr, nullptr);
    EXPECT_FALSE(m_dialog.IsPlaying());
    EXPECT_EQ("Play", Plain(play->text()));
}

TEST_F(TrackDialogTest, PlayingGoesOnFromWhereTheSliderOrATypedTimePutsIt)
{
    auto* slider = static_cast<QSlider*>(m_dialog.Control(CTrackAnimDialog::kSlider));
    m_now = 7000000;
    QTest::mouseClick(Button(CTrackAnimDialog::kPlay), Qt::LeftButton);
    ASSERT_TRUE(m_dialog.IsPlaying());
    m_now += 200000;
    m_dialog.OnPlayTick();
    ASSERT_EQ(200, m_dialog.GetTime());

    // The user drags the slider to the middle (1.5 s of 3 s) while it plays.
    slider->setSliderPosition(5000);
    ASSERT_EQ(1500, m_dialog.GetTime());
    m_now += 100000;
    m_dialog.OnPlayTick();
    EXPECT_TRUE(m_dialog.IsPlaying());
    EXPECT_EQ(1600, m_dialog.GetTime());
    EXPECT_EQ("1.600", Edit(CTrackAnimDialog::kTime)->text());
    EXPECT_EQ(5334, slider->value());

    // Or types a time: playing goes on from there, back or forth.
    Type(CTrackAnimDialog::kTime, "0.25");
    ASSERT_EQ(250, m_dialog.GetTime());
    m_now += 50000;
    m_dialog.OnPlayTick();
    EXPECT_EQ(300, m_dialog.GetTime());
    Type(CTrackAnimDialog::kTime, "2.9");
    m_now += 100000;
    m_dialog.OnPlayTick();
    EXPECT_EQ(3000, m_dialog.GetTime());
    EXPECT_FALSE(m_dialog.IsPlaying()) << "the end of the track ends playing";
    EXPECT_EQ("Play", Plain(Button(CTrackAnimDialog::kPlay)->text()));
}

// With the focus in the Time field during Play, the field keeps what the
// user types until it is taken; taken with Enter, the field shows the
// window's time again as Play goes on; and when Play ends the field shows
// the window's time, the end, whatever it held.
TEST_F(TrackDialogTest, TheTimeFieldShowsTheWindowsTimeAfterEnterAndWhenPlayEnds)
{
    QLineEdit* time = Edit(CTrackAnimDialog::kTime);
    m_dialog.show();
    m_dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            time->setFocus();
            return time->hasFocus();
        },
        20000))
        << "the Time field never took the focus";
    m_now = 9000000;
    m_dialog.OnPlay();
    ASSERT_TRUE(m_dialog.IsPlaying());
    m_now += 400000;
    m_dialog.OnPlayTick();
    ASSERT_EQ(400, m_dialog.GetTime());

    // Typed during Play, taken with Enter: the field follows the time.
    Type(CTrackAnimDialog::kTime, "1.5");
    m_now += 100000;
    m_dialog.OnPlayTick();
    EXPECT_EQ("1.5", time->text()) << "what is being typed stays";
    QTest::keyClick(time, Qt::Key_Return);
    EXPECT_EQ(1500, m_dialog.GetTime());
    EXPECT_EQ("1.500", time->text());
    m_now += 200000;
    m_dialog.OnPlayTick();
    ASSERT_TRUE(m_dialog.IsPlaying());
    EXPECT_EQ(1700, m_dialog.GetTime());
    EXPECT_EQ("1.700", time->text());
    EXPECT_TRUE(time->hasFocus());

    // Typed again and not taken when Play reaches the end: the field shows
    // the end, where the pose is and where a key added now goes.
    Type(CTrackAnimDialog::kTime, "2.25");
    m_now += 100000;
    m_dialog.OnPlayTick();
    EXPECT_EQ("2.25", time->text());
    m_now += 5000000;
    m_dialog.OnPlayTick();
    EXPECT_FALSE(m_dialog.IsPlaying());
    EXPECT_EQ(3000, m_dialog.GetTime());
    EXPECT_EQ("3.000", time->text());
    m_dialog.answers = {{nullptr, nullptr, false}};
    m_dialog.OnAddRotation();
    ASSERT_FALSE(m_dialog.proposedTimes.empty());
    EXPECT_EQ(time->text().toStdString(), m_dialog.proposedTimes.back());
    m_dialog.hide();
}

// Not playing, a time typed and entered is the window's time, and the field
// shows it as the window does: on the track, in its own format.
TEST_F(TrackDialogTest, EnterShowsTheWindowsTimeInTheTimeFieldWhenNotPlaying)
{
    QLineEdit* time = Edit(CTrackAnimDialog::kTime);
    auto* slider = static_cast<QSlider*>(m_dialog.Control(CTrackAnimDialog::kSlider));
    ASSERT_FALSE(m_dialog.IsPlaying());
    ASSERT_EQ(3000, m_track->GetTotalTime());
    const struct {
        const char* typed;
        int ms;
        const char* shown;
    } cases[] = {
        {"1.25", 1250, "1.250"},
        {"20", 3000, "3.000"},     // past the end: the end
        {"3.0004", 3000, "3.000"}, // a hair past it
        {"2.9991", 3000, "3.000"}, // the ceiling of the milliseconds
        {"0", 0, "0.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(CTrackAnimDialog::kTime, c.typed);
        QTest::keyClick(time, Qt::Key_Return);
        EXPECT_EQ(c.ms, m_dialog.GetTime());
        EXPECT_EQ(c.shown, time->text().toStdString());
        EXPECT_EQ(TrackTime_SliderPosition(c.ms, 3000), slider->value());
    }
}

TEST_F(TrackDialogTest, PlaybackEndsWhenTheApplicationQuits)
{
    m_dialog.OnPlay();
    ASSERT_TRUE(m_dialog.IsPlaying());
    // The real timer runs while the loop does; the quit ends playback.
    QTimer::singleShot(30, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_FALSE(m_dialog.IsPlaying());
    EXPECT_EQ("Play", Plain(Button(CTrackAnimDialog::kPlay)->text()));
}

TEST_F(TrackDialogTest, KeysOfTheWindow)
{
    std::vector<unsigned> sent;
    m_dialog.SetCommandSink([&](unsigned id) { sent.push_back(id); });
    QLineEdit* time = Edit(CTrackAnimDialog::kTime);
    EXPECT_FALSE(Key(time, Qt::Key_Comma));
    EXPECT_EQ(std::vector<unsigned>{CTrackAnimDialog::kAnimationModeCommand}, sent);
    // Auto-repeats are swallowed.
    EXPECT_TRUE(Key(time, Qt::Key_Comma, true));
    EXPECT_EQ(1u, sent.size());
    // Neither Enter nor Escape closes the window, from any of its controls
    // (the shell's test has the main frame's Escape shortcut).
    m_dialog.show();
    for (QWidget* w : {static_cast<QWidget*>(&m_dialog), static_cast<QWidget*>(time),
                       m_dialog.Control(CTrackAnimDialog::kRotationList), m_dialog.Control(CTrackAnimDialog::kSlider),
                       m_dialog.Control(CTrackAnimDialog::kTotalTime)})
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(w, key);
            EXPECT_TRUE(m_dialog.isVisible()) << w->metaObject()->className() << " key " << key;
        }
    m_dialog.hide();
    // No Motion clears the track's motion flag.
    static_cast<QCheckBox*>(m_dialog.Control(CTrackAnimDialog::kNoMotion))->click();
    EXPECT_FALSE(m_track->GetMotion());
    static_cast<QCheckBox*>(m_dialog.Control(CTrackAnimDialog::kNoMotion))->click();
    EXPECT_TRUE(m_track->GetMotion());
}

}  // namespace

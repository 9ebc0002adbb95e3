#include "editor/dialogs/CTrackAnimDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CKeyframeDialog.h"
#include "editor/dialogs/CScriptKeyframeDialog.h"
#include "editor/dialogs/TrackTimes.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/IDocViews.h"
#include "foundation/CPromptService.h"
#include "foundation/MathFunctions.h"
#include "foundation/mat3x3.h"

namespace {
constexpr int kSliderRange = 10000;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

int64_t SteadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Latin(const char* text) { return QString::fromUtf8(text ? text : ""); }

// The quaternion of a rotation of degrees about one world axis, as a matrix.
mat3x3 AboutAxis(int axis, float degrees)
{
    const float half = degrees * kDegreesToRadians * 0.5f;
    quat q(0.0f, 0.0f, 0.0f, std::cos(half));
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(half);
    mat3x3 m;
    quaternion_to_matrix(&m, &q);
    return m;
}
}  // namespace

CTrackAnimDialog::CTrackAnimDialog(QWidget* parent) : QDialog(parent), m_clock(SteadyMicroseconds)
{
    setWindowTitle("Track Animation");
    BuildControls();
    m_playTimer = new QTimer(this);
    m_playTimer->setInterval(10);
    connect(m_playTimer, &QTimer::timeout, this, [this] { OnPlayTick(); });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { StopPlaying(); });
    UpdateControls();
}

CTrackAnimDialog::~CTrackAnimDialog() { StopPlaying(); }

void CTrackAnimDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("A Friendly Reminder: All Times Are In Seconds!"));
    m_noTrack = new QLabel("No track: open one from a track's segment menu.");
    layout->addWidget(m_noTrack);

    auto* track = new QGroupBox("Selected Track");
    auto* tl = new QGridLayout(track);
    m_total = new QLineEdit;
    m_noMotion = new QCheckBox("No Motion");
    tl->addWidget(new QLabel("Total Time:"), 0, 0);
    tl->addWidget(m_total, 0, 1);
    tl->addWidget(m_noMotion, 1, 0, 1, 2);
    layout->addWidget(track);

    auto* segment = new QGroupBox("Selected Segment");
    auto* sl = new QGridLayout(segment);
    m_noSegment = new QLabel("No segment: open the window from a segment's menu.");
    sl->addWidget(m_noSegment, 3, 0, 1, 2);
    m_start = new QLabel("Start Time:");
    m_end = new QLineEdit;
    m_duration = new QLineEdit;
    sl->addWidget(m_start, 0, 0, 1, 2);
    sl->addWidget(new QLabel("End Time:"), 1, 0);
    sl->addWidget(m_end, 1, 1);
    sl->addWidget(new QLabel("Total Time:"), 2, 0);
    sl->addWidget(m_duration, 2, 1);
    layout->addWidget(segment);

    auto* edit = new QGroupBox("Edit Time");
    auto* el = new QGridLayout(edit);
    m_animateCamera = new QCheckBox("Animate Camera");
    m_slider = new QSlider(Qt::Horizontal);
    m_play = new QPushButton("&Play");
    m_timeEdit = new QLineEdit;
    el->addWidget(m_animateCamera, 0, 0, 1, 3);
    el->addWidget(m_slider, 1, 0, 1, 3);
    el->addWidget(m_play, 2, 0);
    el->addWidget(new QLabel("Time:"), 2, 1);
    el->addWidget(m_timeEdit, 2, 2);
    layout->addWidget(edit);

    auto* keys = new QGroupBox("Keyframes");
    auto* kl = new QGridLayout(keys);
    m_rotationList = new QListWidget;
    m_fovList = new QListWidget;
    m_eventList = new QListWidget;
    m_addRotation = new QPushButton("&Add");
    m_addFov = new QPushButton("&Add");
    m_addEvent = new QPushButton("&Add");
    const char* titles[3] = {"Rotation:", "Field Of View:", "Event:"};
    QListWidget* lists[3] = {m_rotationList, m_fovList, m_eventList};
    QPushButton* adds[3] = {m_addRotation, m_addFov, m_addEvent};
    for (int i = 0; i < 3; ++i) {
        kl->addWidget(new QLabel(titles[i]), 0, i);
        kl->addWidget(lists[i], 1, i);
        kl->addWidget(adds[i], 2, i);
        lists[i]->installEventFilter(this);
    }
    layout->addWidget(keys);
    m_apply = new QPushButton("&Apply");
    layout->addWidget(m_apply);

    for (QWidget* w : std::vector<QWidget*>{m_total, m_noMotion, m_end, m_duration, m_animateCamera, m_slider,
                                            m_play, m_timeEdit, m_addRotation, m_addFov, m_addEvent, m_apply})
        w->installEventFilter(this);
    installEventFilter(this);

    for (QLineEdit* e : {m_total, m_end, m_duration})
        connect(e, &QLineEdit::textChanged, this, [this] { OnUpdateTimes(); });
    connect(m_timeEdit, &QLineEdit::textChanged, this, [this] { OnUpdateTime(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_addRotation, &QPushButton::clicked, this, [this] { OnAddRotation(); });
    connect(m_addFov, &QPushButton::clicked, this, [this] { OnAddFieldOfView(); });
    connect(m_addEvent, &QPushButton::clicked, this, [this] { OnAddEvent(); });
    connect(m_rotationList, &QListWidget::itemDoubleClicked, this, [this] { OnEditRotation(); });
    connect(m_fovList, &QListWidget::itemDoubleClicked, this, [this] { OnEditFieldOfView(); });
    connect(m_eventList, &QListWidget::itemDoubleClicked, this, [this] { OnEditEvent(); });
    // Only the user's moves: a position the window sets itself is no scroll.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int) { OnHScroll(m_slider->sliderPosition()); });
    connect(m_noMotion, &QCheckBox::clicked, this, [this] { OnNoMotion(); });
    connect(m_animateCamera, &QCheckBox::clicked, this, [this] { OnAnimateCamera(); });
    connect(m_play, &QPushButton::clicked, this, [this] { OnPlay(); });
}

QWidget* CTrackAnimDialog::Control(int id) const
{
    switch (id) {
    case kTotalTime: return m_total;
    case kEndTime: return m_end;
    case kDuration: return m_duration;
    case kAnimateCamera: return m_animateCamera;
    case kSlider: return m_slider;
    case kPlay: return m_play;
    case kTime: return m_timeEdit;
    case kRotationList: return m_rotationList;
    case kAddRotation: return m_addRotation;
    case kFieldOfViewList: return m_fovList;
    case kAddFieldOfView: return m_addFov;
    case kEventList: return m_eventList;
    case kAddEvent: return m_addEvent;
    case kNoMotion: return m_noMotion;
    case kApply: return m_apply;
    case kStartTime: return m_start;
    default: return nullptr;
    }
}

CSplineSegment* CTrackAnimDialog::GetSegment() const
{
    // The segment menu may have deleted it since it was handed over.
    if (!m_pTrack || m_nSegment < 0)
        return nullptr;
    for (CSplineSegment* s = m_pTrack->GetSegments()->head; s; s = static_cast<CSplineSegment*>(s->next))
        if (s->m_nIdentity == m_nSegment)
            return s;
    return nullptr;
}

QListWidget* CTrackAnimDialog::List(int kind) const
{
    switch (kind) {
    case CSplineTrack::kRotationKeys: return m_rotationList;
    case CSplineTrack::kFieldOfViewKeys: return m_fovList;
    default: return m_eventList;
    }
}

void CTrackAnimDialog::SetText(QLineEdit* edit, const char* text)
{
    // The window's own writes are not typing.
    const QSignalBlocker block(edit);
    edit->setText(Latin(text));
}

int CTrackAnimDialog::TypedMs(QLineEdit* edit) const
{
    return TrackTime_FromText(edit->text().toUtf8().constData());
}

void CTrackAnimDialog::Error(const char* text) { OS_Prompt("Error!", text, PromptButtons::Ok, PromptIcon::Warning); }

void CTrackAnimDialog::TooLong()
{
    Error(CStringFormat("The track's total time cannot be greater than %s!", TrackTime_ToText(INT_MAX).c_str()).c_str());
}

// --- filling

void CTrackAnimDialog::SetTrack(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment)
{
    if (track != m_pTrack)
        m_nTime = 0;
    m_pTrack = track;
    m_pDoc = doc;
    m_nSegment = segment ? segment->m_nIdentity : -1;
    m_nMissingPlace = -1;
    UpdateControls();
}

void CTrackAnimDialog::ShowTrack(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment)
{
    if (!track || !doc)
        return;
    if (m_pDoc != doc)
        EndModeKeepingWindow(m_pDoc);
    ForgetLostTrack();
    // The window animates what the document selects while it is open.
    doc->StartTrackAnimationMode();
    SetTrack(track, doc, segment);
    show();
    raise();
}

void CTrackAnimDialog::HideWithMode()
{
    if (m_bKeepShown)
        return;
    StopPlaying();
    hide();
    ForgetLostTrack();
    EndDocumentMode();
}

void CTrackAnimDialog::DocumentClosing(COrvexDoc* doc)
{
    // Shown on one of its tracks, or empty after losing one.
    if (doc && doc != m_pDoc && doc != m_pLostDoc)
        return;
    ForgetLostTrack();
    EndDocumentMode();
    SetTrack(nullptr, nullptr, nullptr);
    hide();
}

void CTrackAnimDialog::TrackGone(CSplineTrack* track)
{
    if (!track || track != m_pTrack)
        return;
    COrvexDoc* doc = m_pDoc;
    ForgetLostTrack();
    if (isVisible() && doc) {
        m_pLostDoc = doc;
        m_nLostUID = track->GetUID();
        m_nLostSegment = m_nSegment;
        int i = 0;
        for (CSplineSegment* s = track->GetSegments()->head; s; s = static_cast<CSplineSegment*>(s->next), ++i) {
            m_lostIdentities.push_back(s->m_nIdentity);
            if (s->m_nIdentity == m_nSegment)
                m_nLostPlace = i;
        }
        // Without a segment since a step took it out by place, the window
        // still stands for that place.
        if (m_nLostPlace < 0 && !GetSegment())
            m_nLostPlace = m_nMissingPlace;
    }
    if (m_pLostDoc && doc->IsInUndoStep()) {
        // An undo step puts a track back as a copy of itself: until it ends
        // the window only lets go of this one.
        m_bLostInStep = true;
        m_pTrack = nullptr;
        m_nSegment = -1;
        UpdateControls();
        return;
    }
    // Emptied first, so nothing the mode's end runs reaches the track.
    SetTrack(nullptr, nullptr, nullptr);
    EndModeKeepingWindow(doc);
}

void CTrackAnimDialog::TrackDestroyed(CSplineTrack* track)
{
    if (track && track == m_pTrack)
        SetTrack(nullptr, nullptr, nullptr);
}

void CTrackAnimDialog::TakeBackTrack(COrvexDoc* doc)
{
    if (!doc)
        return;
    if (m_pTrack) {
        // The step left the track where it was.
        if (doc == m_pDoc)
            ShowAsItIs();
        return;
    }
    if (doc != m_pLostDoc)
        return;
    const bool inStep = m_bLostInStep;
    m_bLostInStep = false;
    auto* track = dynamic_cast<CSplineTrack*>(doc->ObjectForUID(m_nLostUID));
    if (!track || !isVisible()) {
        // Taken for good by the step: as when it is deleted.
        if (inStep) {
            m_nTime = 0;
            SetTrack(nullptr, nullptr, nullptr);
            EndModeKeepingWindow(doc);
        }
        return;
    }
    // The segment the window had, in the copy the step put back; it may be
    // one the step took out (a split undone) or put back (a delete undone).
    int segment = m_nLostSegment;
    bool copied = false;
    for (CSplineSegment* s = track->GetSegments()->head; s && !copied; s = static_cast<CSplineSegment*>(s->next))
        copied = s->m_nIdentity == m_nLostSegment ||
                 std::find(m_lostIdentities.begin(), m_lostIdentities.end(), s->m_nIdentity) != m_lostIdentities.end();
    if (!copied) {
        // No segment of it is a copy of the lost track's (an undo history
        // read from a file): the segment at the place the window's had.
        CSplineSegment* s = m_nLostPlace < 0 ? nullptr : track->GetSegments()->head;
        for (int i = 0; s && i < m_nLostPlace; ++i)
            s = static_cast<CSplineSegment*>(s->next);
        segment = s ? s->m_nIdentity : -1;
    }
    // A place the track put back does not reach (a split undone) is kept
    // for the step that brings it back.
    const int missing = segment < 0 && !copied ? m_nLostPlace : -1;
    ForgetLostTrack();
    m_nMissingPlace = missing;
    doc->StartTrackAnimationMode();
    // The same track as the window had: its time stays.
    m_pTrack = track;
    m_pDoc = doc;
    m_nSegment = segment;
    ShowAsItIs();
}

void CTrackAnimDialog::TrackEdited(CSplineTrack* track)
{
    if (!track || track != m_pTrack)
        return;
    // An edit of the track's own makes no segment the window's.
    m_nMissingPlace = -1;
    // A deleted segment leaves the window without one: no segment made
    // later has its identity.
    ShowAsItIs();
}

void CTrackAnimDialog::ShowAsItIs()
{
    if (m_pTrack && m_pTrack->GetTotalTime() < m_nTime)
        m_nTime = m_pTrack->GetTotalTime();
    UpdateControls();
    ApplyTime();
}

void CTrackAnimDialog::ForgetLostTrack()
{
    m_pLostDoc = nullptr;
    m_nLostUID = -1;
    m_lostIdentities.clear();
    m_nLostSegment = -1;
    m_nLostPlace = -1;
    m_bLostInStep = false;
}

void CTrackAnimDialog::EndDocumentMode()
{
    if (m_pDoc && m_pDoc->IsInTrackAnimationMode())
        m_pDoc->EndTrackAnimationMode();
}

void CTrackAnimDialog::EndModeKeepingWindow(COrvexDoc* doc)
{
    if (!doc || !doc->IsInTrackAnimationMode())
        return;
    const bool keep = m_bKeepShown;
    m_bKeepShown = true;
    doc->EndTrackAnimationMode();
    m_bKeepShown = keep;
}

void CTrackAnimDialog::RecordEdit(const char* title)
{
    if (!m_pDoc || !m_pTrack)
        return;
    if (CGenericUndoRedoAction* action = m_pDoc->GenericUndoRedoFromObject(m_pTrack))
        action->SetTitle(title);
    m_pDoc->SetModifiedFlag();
}

void CTrackAnimDialog::FillList(int kind)
{
    QListWidget* list = List(kind);
    list->clear();
    if (!m_pTrack)
        return;
    for (CSplineKeyFrame* k = m_pTrack->GetKeyList(kind)->head; k; k = static_cast<CSplineKeyFrame*>(k->next)) {
        auto* item = new QListWidgetItem(Latin(CStringFormat("T:%s", TrackTime_ToText(k->m_nTime).c_str())));
        item->setData(Qt::UserRole, QVariant::fromValue(quintptr(k)));
        list->addItem(item);
    }
}

void CTrackAnimDialog::FillLists()
{
    for (int kind = 0; kind < 3; ++kind)
        FillList(kind);
}

void CTrackAnimDialog::FillSegmentFields()
{
    CSplineSegment* s = GetSegment();
    m_start->setText(s ? Latin(CStringFormat("Start Time: %s", TrackTime_ToText(s->m_nStart).c_str()))
                       : QString("Start Time:"));
    SetText(m_end, s ? TrackTime_ToText(s->m_nEnd).c_str() : "");
    SetText(m_duration, s ? TrackTime_ToText(s->m_nDuration).c_str() : "");
    SetText(m_total, m_pTrack ? TrackTime_ToText(m_pTrack->GetTotalTime()).c_str() : "");
}

void CTrackAnimDialog::SetTimeField()
{
    m_bTimeTyped = false;
    SetText(m_timeEdit, TrackTime_ToText(m_nTime).c_str());
}

void CTrackAnimDialog::UpdateControls()
{
    StopPlaying();
    const bool track = m_pTrack != nullptr;
    m_noTrack->setVisible(!track);
    m_noSegment->setVisible(track && !GetSegment());
    for (QWidget* w : std::vector<QWidget*>{m_total, m_noMotion, m_rotationList, m_fovList, m_eventList,
                                            m_addRotation, m_addFov, m_addEvent, m_animateCamera, m_timeEdit,
                                            m_slider})
        w->setEnabled(track);
    // Playback, like the segment's times, needs the window's segment.
    const bool segment = GetSegment() != nullptr;
    m_end->setEnabled(segment);
    m_duration->setEnabled(segment);
    m_play->setEnabled(segment);
    FillLists();
    if (track) {
        const QSignalBlocker block(m_noMotion);
        m_noMotion->setChecked(!m_pTrack->GetMotion());
    }
    FillSegmentFields();
    SetTimeField();
    {
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, kSliderRange);
        m_slider->setTickPosition(QSlider::TicksBelow);
        m_slider->setTickInterval(500);
        m_slider->setPageStep(500);
        m_slider->setSingleStep(100);
    }
    // The slider shows the time the time field shows.
    UpdateSlider();
    ValidateTimes();
}

void CTrackAnimDialog::ValidateTimes()
{
    m_apply->setEnabled(false);
    if (!m_pTrack)
        return;
    // The total is the track's own: it applies without a segment too.
    CSplineSegment* s = GetSegment();
    const bool changed = TypedMs(m_total) != m_pTrack->GetTotalTime() ||
                         (s && (TypedMs(m_end) != s->m_nEnd || TypedMs(m_duration) != s->m_nDuration));
    m_apply->setEnabled(changed);
}

void CTrackAnimDialog::OnUpdateTimes() { ValidateTimes(); }

// --- applying the times

void CTrackAnimDialog::OnApply()
{
    CSplineSegment* s = GetSegment();
    if (!m_pTrack)
        return;
    // Times are whole milliseconds in an int: a total, end or duration that
    // would take the track past the largest is refused, naming it.
    bool beyond = false;
    const int newTotal = TrackTime_FromText(m_total->text().toUtf8().constData(), &beyond);
    const int oldTotal = m_pTrack->GetTotalTime();
    if (beyond) {
        TooLong();
        return;
    }
    if (newTotal == oldTotal) {
        // Without a segment only the total is the window's to change.
        if (!s)
            return;
        bool endBeyond = false, durationBeyond = false;
        const int newEnd = TrackTime_FromText(m_end->text().toUtf8().constData(), &endBeyond);
        const int newDuration = TrackTime_FromText(m_duration->text().toUtf8().constData(), &durationBeyond);
        // The total the edit gives: the other segments' and the new one.
        const int64_t others = int64_t(oldTotal) - s->m_nDuration;
        if (newEnd == s->m_nEnd) {
            if (newDuration != s->m_nDuration) {
                // A segment of no length could never be found at any time.
                if (newDuration <= 0) {
                    Error("The spline segments duration must be greater than zero!");
                    return;
                }
                if (durationBeyond || others + newDuration > INT_MAX) {
                    TooLong();
                    return;
                }
                RecordEdit("Segment Time");
                s->m_nDuration = newDuration;
                m_pTrack->RecalcSegmentTimes();
            }
        } else if (newEnd > s->m_nStart) {
            if (endBeyond || others + (int64_t(newEnd) - s->m_nStart) > INT_MAX) {
                TooLong();
                return;
            }
            RecordEdit("Segment Time");
            s->m_nEnd = newEnd;
            s->m_nDuration = s->m_nEnd - s->m_nStart;
            m_pTrack->RecalcSegmentTimes();
        } else {
            Error("The spline segments end time must be greater than it's start time!");
            return;
        }
    } else if (oldTotal > 0) {
        // Scaling to zero or below would lose every time for good.
        if (newTotal <= 0) {
            Error("The track's total time must be greater than zero!");
            return;
        }
        RecordEdit("Track Total Time");
        m_pTrack->ScaleTimes(double(newTotal) / double(oldTotal));
    }
    FillLists();
    FillSegmentFields();
    if (m_pTrack->GetTotalTime() < m_nTime)
        m_nTime = m_pTrack->GetTotalTime();
    UpdateSlider();
    SetTimeField();
    m_apply->setEnabled(false);
    // The new times move the pose at the window's time.
    ApplyTime();
}

void CTrackAnimDialog::UpdateSlider()
{
    const int total = m_pTrack ? m_pTrack->GetTotalTime() : 0;
    const QSignalBlocker block(m_slider);
    m_slider->setValue(TrackTime_SliderPosition(m_nTime, total));
}

// --- keys

int CTrackAnimDialog::RunKeyframeDialog(CKeyframeDialog& dialog) { return dialog.DoModal(); }

int CTrackAnimDialog::RunScriptKeyframeDialog(CScriptKeyframeDialog& dialog) { return dialog.DoModal(); }

int CTrackAnimDialog::PerspectiveView() const
{
    IDocViews* views = m_pDoc ? m_pDoc->GetViews() : nullptr;
    if (!views)
        return -1;
    for (int i = 0; i < IDocViews::kViewCount; ++i)
        if (views->GetViewKind(i) == 1)
            return i;
    return -1;
}

vec3 CTrackAnimDialog::DefaultAngles() const
{
    if (m_animateCamera->isChecked()) {
        vec3 angles;
        const int view = PerspectiveView();
        if (view >= 0 && m_pDoc->GetViews()->GetCameraAngles(view, &angles))
            return angles;
        return vec3::zero;
    }
    if (CMapObject* first = m_pDoc ? m_pDoc->GetSelectedObjectList()->head : nullptr) {
        vec3 angles;
        first->GetAnimAngles(&angles);
        return angles;
    }
    return vec3::zero;
}

CSplineKeyFrame* CTrackAnimDialog::SelectedKey(int kind) const
{
    QListWidgetItem* item = List(kind)->currentItem();
    if (!m_pTrack || !item)
        return nullptr;
    const auto wanted = reinterpret_cast<CSplineKeyFrame*>(item->data(Qt::UserRole).value<quintptr>());
    for (CSplineKeyFrame* k = m_pTrack->GetKeyList(kind)->head; k; k = static_cast<CSplineKeyFrame*>(k->next))
        if (k == wanted)
            return k;
    return nullptr;
}

void CTrackAnimDialog::AddValueKey(int kind)
{
    if (!m_pTrack)
        return;
    const bool rotation = kind == CSplineTrack::kRotationKeys;
    CKeyframeDialog dialog(this);
    dialog.m_title = rotation ? "Add Rotation Keyframe" : "Add Field Of View Keyframe";
    dialog.m_timeText = TrackTime_ToText(m_nTime);
    dialog.m_valueFilter = rotation ? 5 : 37;
    dialog.m_labelText = rotation ? "Rotation" : "Field Of View";
    if (rotation) {
        const vec3 a = DefaultAngles();
        dialog.m_valueText = CStringFormat(" %.2f %.2f %.2f", a.x, a.y, a.z);
    } else {
        dialog.m_valueText = "90";
    }
    if (RunKeyframeDialog(dialog) != QDialog::Accepted)
        return;
    vec3 value;
    if (rotation)
        std::sscanf(dialog.m_valueText.c_str(), "%f %f %f", &value.x, &value.y, &value.z);
    else
        std::sscanf(dialog.m_valueText.c_str(), "%f", &value.x);
    const int time = TrackTime_FromText(dialog.m_timeText.c_str());
    if (m_pTrack->KeyFrameExists(kind, time)) {
        Error("A keyframe already exists at the specified time!");
        return;
    }
    RecordEdit(rotation ? "Add Rotation Keyframe" : "Add Field Of View Keyframe");
    m_pTrack->AddKeyFrame(kind, time, value, "");
    FillList(kind);
    ApplyTime();
}

void CTrackAnimDialog::OnAddRotation() { AddValueKey(CSplineTrack::kRotationKeys); }

void CTrackAnimDialog::OnAddFieldOfView() { AddValueKey(CSplineTrack::kFieldOfViewKeys); }

void CTrackAnimDialog::OnAddEvent()
{
    if (!m_pTrack)
        return;
    CScriptKeyframeDialog dialog(this);
    dialog.m_timeText = TrackTime_ToText(m_nTime);
    dialog.m_scriptText = "";
    if (RunScriptKeyframeDialog(dialog) != QDialog::Accepted)
        return;
    const int time = TrackTime_FromText(dialog.m_timeText.c_str());
    if (m_pTrack->KeyFrameExists(CSplineTrack::kEventKeys, time)) {
        Error("An event already exists at the specified time!");
        return;
    }
    RecordEdit("Add Event");
    m_pTrack->AddKeyFrame(CSplineTrack::kEventKeys, time, vec3::zero, dialog.m_scriptText.c_str());
    FillList(CSplineTrack::kEventKeys);
}

void CTrackAnimDialog::EditValueKey(int kind)
{
    CSplineKeyFrame* k = SelectedKey(kind);
    if (!k)
        return;
    const bool rotation = kind == CSplineTrack::kRotationKeys;
    CKeyframeDialog dialog(this);
    dialog.m_title = CStringFormat(rotation ? "Edit Rotation Keyframe @ %s" : "Edit Field of View Keyframe @ %s",
                                   TrackTime_ToText(k->m_nTime).c_str());
    dialog.m_timeText = TrackTime_ToText(k->m_nTime);
    dialog.m_valueFilter = rotation ? 5 : 37;
    dialog.m_labelText = rotation ? "Rotation" : "Field of View";
    dialog.m_valueText = rotation ? CStringFormat("%.2f %.2f %.2f", k->m_vValue.x, k->m_vValue.y, k->m_vValue.z)
                                  : CStringFormat("%.2f", k->m_vValue.x);
    if (RunKeyframeDialog(dialog) != QDialog::Accepted)
        return;
    vec3 value;
    if (rotation)
        std::sscanf(dialog.m_valueText.c_str(), "%f %f %f", &value.x, &value.y, &value.z);
    else
        std::sscanf(dialog.m_valueText.c_str(), "%f", &value.x);
    const int time = TrackTime_FromText(dialog.m_timeText.c_str());
    if (time != k->m_nTime && m_pTrack->KeyFrameExists(kind, time)) {
        Error("A keyframe already exists at the specified time!");
        return;
    }
    RecordEdit(rotation ? "Edit Rotation Keyframe" : "Edit Field of View Keyframe");
    m_pTrack->EditKeyFrame(kind, k->m_nTime, time, value, nullptr, CSplineTrack::kEditValue | CSplineTrack::kEditTime);
    FillList(kind);
}

void CTrackAnimDialog::OnEditRotation() { EditValueKey(CSplineTrack::kRotationKeys); }

void CTrackAnimDialog::OnEditFieldOfView() { EditValueKey(CSplineTrack::kFieldOfViewKeys); }

void CTrackAnimDialog::OnEditEvent()
{
    CSplineKeyFrame* k = SelectedKey(CSplineTrack::kEventKeys);
    if (!k)
        return;
    CScriptKeyframeDialog dialog(this);
    dialog.m_timeText = TrackTime_ToText(k->m_nTime);
    dialog.m_scriptText = k->m_strText;
    if (RunScriptKeyframeDialog(dialog) != QDialog::Accepted)
        return;
    const int time = TrackTime_FromText(dialog.m_timeText.c_str());
    if (time != k->m_nTime && m_pTrack->KeyFrameExists(CSplineTrack::kEventKeys, time)) {
        Error("An event already exists at the specified time!");
        return;
    }
    RecordEdit("Edit Event");
    m_pTrack->EditKeyFrame(CSplineTrack::kEventKeys, k->m_nTime, time, vec3::zero, dialog.m_scriptText.c_str(),
                           CSplineTrack::kEditText | CSplineTrack::kEditTime);
    FillList(CSplineTrack::kEventKeys);
}

void CTrackAnimDialog::DeleteSelectedKey(int kind)
{
    CSplineKeyFrame* k = SelectedKey(kind);
    if (!k)
        return;
    RecordEdit("Delete Keyframe");
    m_pTrack->RemoveKeyFrame(kind, k->m_nTime);
    FillList(kind);
    ApplyTime();
}

// --- time

void CTrackAnimDialog::OnHScroll(int position)
{
    if (!m_pTrack)
        return;
    m_nTime = TrackTime_FromSlider(position, m_pTrack->GetTotalTime());
    SetTimeField();
    ApplyTime();
}

void CTrackAnimDialog::OnUpdateTime()
{
    // During Play a time being typed waits for Enter or for the field to
    // lose the focus: the passes go on meanwhile.
    if (m_bPlaying && m_timeEdit->hasFocus()) {
        m_bTimeTyped = true;
        m_bTimeFollows = false;
        return;
    }
    TakeTypedTime();
}

void CTrackAnimDialog::TakeTypedTime()
{
    m_bTimeTyped = false;
    // The window's time stays on the track, where the slider can show it.
    m_nTime = TypedMs(m_timeEdit);
    if (m_pTrack)
        m_nTime = std::clamp(m_nTime, 0, std::max(m_pTrack->GetTotalTime(), 0));
    UpdateSlider();
    ApplyTime();
}

void CTrackAnimDialog::ApplyTime()
{
    if (!m_pTrack || !m_pDoc)
        return;
    vec3 position = vec3::zero;
    vec3 angles;
    float fov = 90.0f;
    m_pTrack->Evaluate(m_nTime, &position, &angles, &fov);
    if (m_animateCamera->isChecked()) {
        const int view = PerspectiveView();
        if (view < 0)
            return;
        IDocViews* views = m_pDoc->GetViews();
        views->SetCamera(view, position, angles);
        views->SetFieldOfView(view, fov);
        views->RedrawNow(view);
        return;
    }
    // Objects outside animation mode have no pose to start from: they stay.
    std::vector<CMapObject*> objects;
    vec3 sum = vec3::zero;
    for (CMapObject* o = m_pDoc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
        // The track is the path, not one of the objects it carries.
        if (!o->IsInAnimationMode() || o == m_pTrack)
            continue;
        o->RestoreAnimTransform(m_pDoc);
        sum = sum + o->GetObjectWorldPos();
        objects.push_back(o);
    }
    if (objects.empty())
        return;
    const vec3 centre = sum * (1.0f / float(objects.size()));
    // The rotation about Y acts first, then X, then Z.
    const mat3x3 ry = AboutAxis(1, angles.y);
    const mat3x3 rx = AboutAxis(0, angles.x);
    const mat3x3 rz = AboutAxis(2, angles.z);
    mat3x3 yx, r;
    matrix_mul(&yx, &ry, &rx);
    matrix_mul(&r, &yx, &rz);
    std::vector<vec3> offsets;
    for (CMapObject* o : objects)
        offsets.push_back(o->GetObjectWorldPos() - centre);
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->SetAnimTransform(m_pDoc, position + offsets[i] * r, angles);
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}

// --- other handlers

void CTrackAnimDialog::OnNoMotion()
{
    const bool motion = !m_noMotion->isChecked();
    if (!m_pTrack || m_pTrack->GetMotion() == motion)
        return;
    RecordEdit("No Motion");
    m_pTrack->SetMotion(motion);
}

void CTrackAnimDialog::OnAnimateCamera() { ApplyTime(); }

void CTrackAnimDialog::OnPlay()
{
    if (m_bPlaying) {
        StopPlaying();
        // Stopped from the keyboard, the field may still hold a time typed
        // during Play: it is taken, as a click elsewhere takes it.
        if (m_bTimeTyped)
            TakeTypedTime();
        SetTimeField();
        return;
    }
    if (!m_pTrack || !GetSegment() || !m_pDoc)
        return;
    if (PerspectiveView() < 0) {
        Error("Please make one of your views a Perspective.");
        return;
    }
    m_play->setText("&Stop");
    m_bPlaying = true;
    m_nPlayTotal = m_pTrack->GetTotalTime();
    m_nTime = 0;
    m_pDoc->ClearAllTrackPicks();
    m_nPlayLast = m_clock();
    m_nPlayCarry = 0;
    m_playTimer->start();
}

void CTrackAnimDialog::OnPlayTick()
{
    if (!m_bPlaying || !m_pTrack)
        return;
    // Each pass adds its own time to where the user may have moved the
    // slider or typed a time; the fraction of a millisecond carries over.
    const int64_t now = m_clock();
    m_nPlayCarry += std::max<int64_t>(0, now - m_nPlayLast);
    m_nPlayLast = now;
    const int64_t time = int64_t(m_nTime) + m_nPlayCarry / 1000;
    m_nPlayCarry %= 1000;
    m_nTime = time >= m_nPlayTotal ? m_nPlayTotal : int(time);
    ApplyTime();
    // A field the user is in, or has typed into, keeps its text, its
    // selection and its cursor, unless what was typed has been taken.
    if ((!m_timeEdit->hasFocus() || m_bTimeFollows) && !m_bTimeTyped)
        SetTimeField();
    UpdateSlider();
    if (m_nTime >= m_nPlayTotal) {
        StopPlaying();
        // The pose is at the end: so is the field, whatever it held.
        SetTimeField();
    }
}

void CTrackAnimDialog::StopPlaying()
{
    m_bPlaying = false;
    if (m_playTimer)
        m_playTimer->stop();
    if (m_play)
        m_play->setText("&Play");
}

// --- keys and closing

bool CTrackAnimDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is the window's own: no shortcut of the main frame (Deselect)
    // takes it first.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FocusOut && watched == m_timeEdit && (m_bPlaying || m_bTimeTyped) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // Left (its own context menu leaves nothing): what was typed during
        // Play is taken, and the field shows the time again.
        if (m_bTimeTyped)
            TakeTypedTime();
        SetTimeField();
    }
    if (event->type() == QEvent::FocusOut && watched == m_timeEdit)
        m_bTimeFollows = false;
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return true;
    if (key->key() == Qt::Key_Comma) {
        if (m_commandSink)
            m_commandSink(kAnimationModeCommand);
        else if (m_pDoc)
            m_pDoc->OnToolsAnimationmode();
        return QDialog::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_Delete) {
        for (int kind = 0; kind < 3; ++kind)
            if (watched == List(kind)) {
                if (m_pTrack)
                    DeleteSelectedKey(kind);
                return true;
            }
    }
    // Enter and Escape never close the window: Escape does nothing, Enter
    // reaches no default button.
    if (key->key() == Qt::Key_Escape)
        return true;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == m_timeEdit) {
            // Taken, the field shows the window's time, playing or not.
            if (m_bTimeTyped)
                TakeTypedTime();
            SetTimeField();
            m_bTimeFollows = true;
        }
        if (watched == this || qobject_cast<QLineEdit*>(watched) || qobject_cast<QListWidget*>(watched))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CTrackAnimDialog::closeEvent(QCloseEvent* event)
{
    // The window's close box hides the tool window (it lives on) and ends
    // the document's track-animation mode, which opening it started.
    StopPlaying();
    hide();
    event->accept();
    ForgetLostTrack();
    EndDocumentMode();
}

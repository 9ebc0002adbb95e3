#pragma once
// "Track Animation": the modeless tool window for one spline track. It shows
// the track's total time, one segment's times and the three key lists, adds,
// edits and deletes keys, changes the segment and total times, scrubs a time
// with the slider or the time field, and plays the track back, moving either
// the perspective view's camera or the selected objects as one rigid group.
//
// Its edits (keys, times, No Motion) are undo steps of the document.
//
// Playback runs from a timer on the user-interface thread rather than a loop
// that pumps events itself: nothing can delete the window under a running
// loop, and playback ends when the application quits or the document goes
// (SetTrack with no track).
#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/Math.h"

class COrvexDoc;
class CSplineTrack;
class CSplineSegment;
class CSplineKeyFrame;
class CKeyframeDialog;
class CScriptKeyframeDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;

class CTrackAnimDialog : public QDialog {
public:
    // Control ids of the window, as the handlers name them.
    enum {
        kTotalTime = 1036, kEndTime = 1038, kDuration = 1039, kAnimateCamera = 1040, kSlider = 1041, kPlay = 1042,
        kTime = 1043, kRotationList = 1045, kAddRotation = 1046, kFieldOfViewList = 1047, kAddFieldOfView = 1048,
        kEventList = 1049, kAddEvent = 1050, kNoMotion = 1051, kApply = 1054, kStartTime = 1055,
    };
    // The document's animation-mode toggle, sent by the ',' key.
    static constexpr unsigned kAnimationModeCommand = 35068;

    explicit CTrackAnimDialog(QWidget* parent = nullptr);
    ~CTrackAnimDialog() override;

    void SetTrack(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment);
    // The document of the track shown; null for none.
    COrvexDoc* Document() const { return m_pDoc; }

    // The document is in track-animation mode exactly while the window is
    // shown on one of its tracks; these are the ways in and out.
    // Shown on track (of doc) and segment: the mode of another document
    // ends, doc's starts.
    void ShowTrack(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment);
    // Hidden because a document left the mode or another one gained the
    // focus: the mode of the window's document ends too.
    void HideWithMode();
    // doc closes (null: whichever document the window serves): the mode
    // ends, and the window is emptied and hidden.
    void DocumentClosing(COrvexDoc* doc);
    // track left its map: the mode ends with it, and a shown window stays,
    // empty, until an undo or redo of the document puts the track back,
    // with the window's segment if the track put back holds it.
    // Taken out by an undo step, it may come back before the step ends: the
    // mode and the window's time wait for the step's end (TakeBackTrack).
    void TrackGone(CSplineTrack* track);
    // track is being destroyed: only the window's pointers to it go.
    void TrackDestroyed(CSplineTrack* track);
    // An undo or redo of doc ran: the track the window lost, when it is
    // back, is shown again and the mode restarts; the window shows the
    // track as the step left it, and the pose at its time goes back on.
    void TakeBackTrack(COrvexDoc* doc);
    // track was edited outside the window (its segments split or deleted):
    // the window shows it as it is now; its own segment deleted, it has
    // none until an undo puts that segment back.
    void TrackEdited(CSplineTrack* track);
    void UpdateControls();
    void ValidateTimes();
    void UpdateSlider();
    void ApplyTime();

    // Handlers.
    void OnUpdateTimes();
    void OnApply();
    void OnAddRotation();
    void OnAddFieldOfView();
    void OnAddEvent();
    void OnEditRotation();
    void OnEditFieldOfView();
    void OnEditEvent();
    void OnHScroll(int position);
    void OnUpdateTime();
    void OnNoMotion();
    void OnAnimateCamera();
    void OnPlay();
    // One pass of playback: the clock's time since the last pass is added
    // to the current time, which the user may have moved meanwhile.
    void OnPlayTick();
    // Ends playback (Stop, the application quitting, the track going).
    void StopPlaying();

    // Enter never closes the window; Escape closes it as its frame does.
    void accept() override {}
    void reject() override { close(); }

    bool IsPlaying() const { return m_bPlaying; }
    int GetTime() const { return m_nTime; }
    CSplineTrack* GetTrack() const { return m_pTrack; }
    CSplineSegment* GetSegment() const;
    QWidget* Control(int id) const;

    // The clock playback reads, in microseconds (tests install their own).
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    // Where the ',' key's command goes; by default the document's
    // animation-mode toggle.
    void SetCommandSink(std::function<void(unsigned)> sink) { m_commandSink = std::move(sink); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The modal value dialogs; tests answer them.
    virtual int RunKeyframeDialog(CKeyframeDialog& dialog);
    virtual int RunScriptKeyframeDialog(CScriptKeyframeDialog& dialog);

private:
    void BuildControls();
    void FillList(int kind);
    void FillLists();
    void FillSegmentFields();
    // The time field shows the window's time; a time typed and not yet
    // taken is dropped.
    void SetTimeField();
    void TakeTypedTime();
    void SetText(QLineEdit* edit, const char* text);
    // The refusal of times past the largest a track holds.
    void TooLong();
    int TypedMs(QLineEdit* edit) const;
    int PerspectiveView() const;
    vec3 DefaultAngles() const;
    CSplineKeyFrame* SelectedKey(int kind) const;
    QListWidget* List(int kind) const;
    void AddValueKey(int kind);
    void EditValueKey(int kind);
    void DeleteSelectedKey(int kind);
    void Error(const char* text);
    // One undo step holding the track before an edit, and the document
    // marked modified.
    void RecordEdit(const char* title);
    void EndDocumentMode();
    // Ends doc's mode with the window left as it is.
    void EndModeKeepingWindow(COrvexDoc* doc);
    void ForgetLostTrack();
    // The track shown again after a step: its time kept within it, its
    // fields filled and the pose at its time put on.
    void ShowAsItIs();

    CSplineTrack* m_pTrack = nullptr;
    // The window's segment by its identity (-1 none): an undo step puts a
    // track back as a copy, and a deleted segment's memory may hold a new
    // one.
    int m_nSegment = -1;
    COrvexDoc* m_pDoc = nullptr;
    QListWidget* m_rotationList;
    QListWidget* m_fovList;
    QListWidget* m_eventList;
    QSlider* m_slider;
    QCheckBox* m_noMotion;
    QCheckBox* m_animateCamera;
    QLineEdit* m_total;
    QLabel* m_start;
    QLabel* m_noTrack;
    QLabel* m_noSegment;
    QLineEdit* m_end;
    QLineEdit* m_duration;
    QLineEdit* m_timeEdit;
    QPushButton* m_play;
    QPushButton* m_apply;
    QPushButton* m_addRotation;
    QPushButton* m_addFov;
    QPushButton* m_addEvent;
    QTimer* m_playTimer;
    bool m_bPlaying = false;
    // A time typed into the field during Play, not yet taken.
    bool m_bTimeTyped = false;
    // A time typed during Play was taken with Enter: the field, though it
    // keeps the focus, shows the window's time again until the next typing.
    bool m_bTimeFollows = false;
    int m_nTime = 0;
    int m_nPlayTotal = 0;
    // The clock at the last pass, and the microseconds not yet a whole
    // millisecond of the time.
    int64_t m_nPlayLast = 0;
    int64_t m_nPlayCarry = 0;
    // While set, the frame's hiding of the window for a mode end is not
    // for this window to follow (it ends a mode itself and stays).
    bool m_bKeepShown = false;
    // The track lost to a delete or an undo, to be taken back: its
    // document, UID, the identities of its segments, and the window's
    // segment by identity and by place (-1 none). A track put back from an
    // undo history read from a file has segments of other identities: there
    // the place is all that is left.
    COrvexDoc* m_pLostDoc = nullptr;
    int m_nLostUID = -1;
    std::vector<int> m_lostIdentities;
    int m_nLostSegment = -1;
    int m_nLostPlace = -1;
    // The place of a segment the last step took out of the window's track
    // when only its place was left to find it by (-1 none): a step that
    // puts the segment back at that place gives the window it again.
    int m_nMissingPlace = -1;
    // Lost to the undo step now running: the mode goes on and the time is
    // kept until the step's end says whether the track is back.
    bool m_bLostInStep = false;
    std::function<int64_t()> m_clock;
    std::function<void(unsigned)> m_commandSink;
};

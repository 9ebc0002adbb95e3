#pragma once
// The editor-wide windows and choices a document reaches while it opens,
// gains the focus and closes: the check-map window, the track-animation
// window, the game-type chooser and the plug-in menus. The main frame
// implements it and installs it in sysDocDialogs; with none installed the
// window steps do nothing and a choice is cancelled.
#include "foundation/CString.h"

class COrvexDoc;
class CSplineSegment;
class CSplineTrack;

class IDocDialogs {
public:
    virtual ~IDocDialogs() = default;
    virtual void HideCheckMap() = 0;
    // Empties the check-map list, forgets its document and hides it.
    virtual void ResetCheckMap() = 0;
    // The track-animation window gets no track, document or segment.
    virtual void ClearTrackAnimation() = 0;
    // Hides the track-animation window when it is shown.
    virtual void HideTrackAnimation() {}
    // Shows the track-animation window on track (of doc) and segment.
    virtual void ShowTrackAnimation(CSplineTrack* track, COrvexDoc* doc, CSplineSegment* segment)
    {
        (void)track, (void)doc, (void)segment;
    }
    // track leaves its map: no window may keep it, and its document's
    // track-animation mode ends with it.
    virtual void ForgetTrack(CSplineTrack* track) { (void)track; }
    // track is being destroyed (its document may be going too): only the
    // pointers to it are dropped.
    virtual void TrackDestroyed(CSplineTrack* track) { ForgetTrack(track); }
    // An undo or redo step of doc ran: a track it put back returns to the
    // window that lost it.
    virtual void UndoApplied(COrvexDoc* doc) { (void)doc; }
    // track was edited in its map (its segments split or deleted): a
    // window showing it shows it as it is now.
    virtual void TrackEdited(CSplineTrack* track) { (void)track; }
    // The game-type chooser, filtered to the game types served by the plug-in
    // game named filterGame (null: all). False when cancelled.
    virtual bool ChooseGameType(const char* filterGame, const char* title, CString* chosen) = 0;
    // Rebuilds the plug-in items of the main menu for doc (null: none).
    virtual void BuildPluginMenus(COrvexDoc* doc) = 0;
    // Shows the check-map window and checks doc's objects (all, or only the
    // selected ones) into it.
    virtual void ShowCheckMap(COrvexDoc* doc, bool selectedOnly) { (void)doc, (void)selectedOnly; }
    // A file dialog owned by the main frame: save (with the overwrite prompt,
    // unless the caller asks its own question) or open; filter in the
    // "Name (*.ext)|*.ext|...||" form. False when cancelled; path gets the
    // native path chosen.
    struct FileRequest {
        bool save = true;
        const char* title = "";
        const char* filter = "";
        const char* defaultExt = "";
        const char* proposedName = "";
        // Off where the caller asks before replacing the chosen file, so a
        // replace is one question.
        bool confirmOverwrite = true;
    };
    virtual bool AskFileName(const FileRequest& request, CString* path) { (void)request, (void)path; return false; }
    // Makes the application's shared rendering context current on the main
    // window and lets it go again (the light textures are read on it).
    virtual void RebindMainGL() {}
    // Edit > Worldspawn...: the modal properties dialog of doc's world
    // properties.
    virtual void EditWorldspawn(COrvexDoc* doc) { (void)doc; }
    // The main frame's object-properties window.
    virtual bool IsObjectPropertiesShown() { return false; }
    virtual void ShowObjectProperties(bool show) { (void)show; }
    // A one-line input owned by the main frame (label: what the field takes;
    // filter: the edit's refused character classes); false when cancelled
    // or, unless allowed, empty.
    virtual bool AskInputLine(const char* title, const char* label, int filter, bool allowEmpty, CString* value)
    {
        (void)title, (void)label, (void)filter, (void)allowEmpty, (void)value;
        return false;
    }
};

#pragma once
// The frame of one open document: a 2 x 2 arrangement of map-view panes in
// nested splitters (a row of two columns, each column two rows), always
// shown maximised in the main frame. It owns its document, and it is the
// document's view set and the native file's view store.
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>

#include <array>
#include <memory>

#include "editor/model/IDocViews.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CCmdTarget.h"

class COrvexDoc;
class IMapPane;

class CChildFrame final : public QMdiSubWindow, public CCmdTarget, public IDocViews, public IMapFileViews {
public:
    static constexpr int kPaneCount = 4;
    // Kinds of the panes of a new frame: front, top, texture, perspective.
    static constexpr int kInitialKinds[kPaneCount] = {2, 32, 128, 1};

    // Takes the document; made hidden, with its panes and initial sizes.
    CChildFrame(std::unique_ptr<COrvexDoc> doc, QWidget* parent = nullptr);
    ~CChildFrame() override;

    COrvexDoc* GetDocument() const { return m_doc.get(); }
    IMapPane* Pane(int index) const { return index >= 0 && index < kPaneCount ? m_panes[size_t(index)] : nullptr; }
    // The commands the document carries out (routed while this frame is active).
    CCmdTarget* DocumentTarget();

    // The view the mouse was last over; -1 for none.
    int ActivePaneIndex() const { return m_active; }
    // The pane the pointer moves in: the active one and the paste target.
    void SetActivePane(int index) { m_active = m_pointer = index >= 0 && index < kPaneCount ? index : -1; }
    int PointerPaneIndex() const { return m_pointer; }

    // Six sizes: column 0 and 1 widths, left rows 0 and 1, right rows 0 and 1.
    // The layout kept (in a file too): while one view is expanded, the four
    // views' sizes that a second expand returns to.
    void GetPaneSizes(int sizes[MAP_PANE_SIZE_COUNT]) override;
    // The splitters' sizes as shown now.
    void GetShownPaneSizes(int sizes[MAP_PANE_SIZE_COUNT]) const;
    void SetPaneSizes(const int sizes[MAP_PANE_SIZE_COUNT], bool deferred);
    void SetPaneSizesDeferred(const int sizes[MAP_PANE_SIZE_COUNT]) override { SetPaneSizes(sizes, true); }
    bool IsRestorePending() const { return m_restorePending; }
    bool IsCollapsed() const { return m_collapsed; }
    // Expand the active view to the whole frame, or restore the four.
    void OnCollapseExpand();
    // Closes the document: asks to save a modified one first. False when the
    // user cancelled.
    bool QueryClose();

    // --- IDocViews
    int GetViewKind(int index) override;
    void GetViewAxes(int index, vec3* left, vec3* up) override;
    void SetCamera(int index, const vec3& position, const vec3& angles) override;
    void SetViewCentre(int index, float horizontal, float vertical) override;
    void RedrawNow(int index) override;
    int GetActiveView() override { return m_active; }
    int GetPointerView() override { return m_pointer >= 0 ? m_pointer : m_active; }
    void KillTrackPicks(CPickObject* pick) override;
    void SetFieldOfView(int index, float degrees) override;
    CMapView* GetMapView(int index) override;
    float GetGridSize(int index) override;
    bool GetGridSnap(int index) override;
    vec3 GetMousePoint(int index) override;
    bool GetCameraAngles(int index, vec3* angles) override;

    // --- IMapFileViews
    void GetViewState(int pane, MapViewState* out) override;
    void SetViewState(int pane, const MapViewState& state) override;

    // Asks to save and closes without asking again (the main frame asked).
    void SetClosing(bool asked) { m_closeAsked = asked; }
    // The document's path names a native file it has not written yet (an
    // imported map's name beside the map); a file there is someone else's.
    void SetPathUnwritten(bool unwritten) { m_pathUnwritten = unwritten; }
    bool IsPathUnwritten() const { return m_pathUnwritten; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnClientResize();
    void ApplySizes();
    void SplitEvenly();
    void ApplyPendingLayout();

    std::unique_ptr<COrvexDoc> m_doc;
    QSplitter* m_main = nullptr;
    std::array<QSplitter*, 2> m_columns{};
    std::array<IMapPane*, kPaneCount> m_panes{};
    int m_active = -1;
    int m_pointer = -1;  // the pane the pointer was last over
    bool m_collapsed = false;
    bool m_restorePending = false;
    bool m_created = false;
    bool m_shown = false;
    bool m_closeAsked = false;
    bool m_docClosed = false;
    bool m_pathUnwritten = false;
    QMetaObject::Connection m_settled;
    int m_sizes[MAP_PANE_SIZE_COUNT] = {0, 0, 0, 0, 0, 0};
};

#pragma once
// The main frame's status bar: pane 0 for messages, a 300-pixel pane 1 for
// the view coordinates, and a progress control placed right after the text
// of pane 0 while it is shown.
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

class CStatusBarWithProgress final : public QStatusBar {
public:
    explicit CStatusBarWithProgress(QWidget* parent = nullptr, int progressWidth = 400);

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // Pane 0 becomes message and the progress goes to 0 and shows.
    void ShowProgress(const QString& message);
    void HideProgress();
    void RepositionProgress();
    bool IsProgressShown() const { return m_shown; }

    // The progress control's range is kept as 16-bit values.
    void SetRange(int lo, int hi);
    void SetPos(int pos);
    void OffsetPos(int delta) { SetPos(m_progress.value() + delta); }
    void SetStep(int step) { m_step = step; }
    void StepIt() { SetPos(m_progress.value() + m_step); }
    QProgressBar& Progress() { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel m_message;
    QLabel m_coords;
    QProgressBar m_progress;
    int m_progressWidth;
    int m_step = 10;
    bool m_shown = false;
};

#pragma once
// The list of the configuration dialog's archives and tools: its horizontal
// scroll range stays as wide as its widest line, so long paths can be read.
#include <QListWidget>

class CHScrollListBox : public QListWidget {
public:
    explicit CHScrollListBox(QWidget* parent = nullptr);

    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    int DeleteString(int index);
    void ResetContent();

    // The width of the widest line (0 for an empty list).
    int GetHorizontalExtent() const { return m_extent; }
    // A line's width in the list's font.
    int LineWidth(const QString& text) const;

protected:
    // The view's own range follows its items; the list's follows the extent.
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Remeasure();
    // The horizontal scroll range becomes the extent beyond the visible width.
    void ApplyExtent();

    int m_extent = 0;
};

#pragma once
// The modeless "Check Map" window: the faults the last check found, one
// line per faulty object (its UID kept with the line), between a status
// line before and after. A double click selects the object and brings it
// into view. The main frame makes it hidden at start-up and keeps it.
#include <QDialog>

class COrvexDoc;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CCheckMapDialog : public QDialog {
public:
    explicit CCheckMapDialog(QWidget* parent = nullptr);

    // Checks doc's objects (all of them, or only the selected ones) and
    // lists the faults; the window's owner and Close are disabled meanwhile.
    void CheckObjects(COrvexDoc* doc, bool selectedOnly);
    // Check Map For Errors and Check For Errors: the window is shown, then
    // the check runs into it.
    void ShowAndCheck(COrvexDoc* doc, bool selectedOnly);
    // Empties the list and forgets the document (it is closing).
    void Reset();
    // The double click on row (none: -1).
    void OnDblClkList(int row);

    COrvexDoc* Document() const { return m_pDoc; }
    QListWidget* List() { return m_list; }
    QPushButton* CloseButton() { return m_close; }
    // UID kept with row, -1 for the status lines and rows that do not exist.
    int ItemData(int row) const;

private:
    void AddLine(const QString& text, int uid);

    QListWidget* m_list;
    QPushButton* m_close;
    COrvexDoc* m_pDoc = nullptr;
};

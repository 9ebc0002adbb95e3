#pragma once
// The window of the one-line input: a label saying what the field takes, a
// filtered edit, OK and Cancel; Escape and the close button cancel too.
// CInputLineDialog runs it.
#include <QDialog>

#include "editor/dialogs/CFilterEdit.h"

class QLabel;
class QPushButton;

class CInputLineWindow : public QDialog {
public:
    explicit CInputLineWindow(QWidget* parent = nullptr);
    // OK; does nothing while OK is disabled.
    void accept() override;

    // The initial text (shown all selected), the edit's filter, the title,
    // and whether OK may be pressed with nothing typed.
    void Setup(const QString& title, const QString& value, int filter, bool allowEmpty);
    QString Value() const { return m_value; }
    // What the field takes, shown above it.
    void SetLabel(const QString& label);

    QLabel* Label() { return m_label; }
    QPushButton* CancelButton() { return m_cancel; }

    CFilterEdit* Edit() { return m_edit; }
    QPushButton* OkButton() { return m_ok; }

private:
    void OnEditChange();

    CFilterEdit* m_edit;
    QLabel* m_label;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_value;
    bool m_allowEmpty = true;
};

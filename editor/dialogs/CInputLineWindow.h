#pragma once
// The window of the one-line input: a filtered edit and OK; Escape and the
// close button cancel. CInputLineDialog runs it.
#include <QDialog>

#include "editor/dialogs/CFilterEdit.h"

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

    CFilterEdit* Edit() { return m_edit; }
    QPushButton* OkButton() { return m_ok; }

private:
    void OnEditChange();

    CFilterEdit* m_edit;
    QPushButton* m_ok;
    QString m_value;
    bool m_allowEmpty = true;
};

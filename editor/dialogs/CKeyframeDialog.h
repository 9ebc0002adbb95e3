#pragma once
// A keyframe of a time and a value: "Time" (a number), a caller's label and
// the value edit with the caller's filter.
#include <QDialog>

#include "foundation/CString.h"

class CFilterEdit;
class QLabel;
class QPushButton;

class CKeyframeDialog : public QDialog {
public:
    explicit CKeyframeDialog(QWidget* parent = nullptr);
    // OK; does nothing while OK is disabled.
    void accept() override;

    CString m_timeText;
    CString m_valueText;
    CString m_title;
    CString m_labelText;
    int m_valueFilter = 0;
    bool m_allowEmpty = true;

    // Puts the members into the controls (DoModal calls it).
    void OnInitDialog();
    int DoModal();

    CFilterEdit* TimeEdit() { return m_time; }
    CFilterEdit* ValueEdit() { return m_value; }
    QLabel* Label() { return m_label; }
    QPushButton* OkButton() { return m_ok; }

private:
    void OnUpdateValue();

    CFilterEdit* m_time;
    CFilterEdit* m_value;
    QLabel* m_label;
    QPushButton* m_ok;
};

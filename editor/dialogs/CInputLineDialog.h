#pragma once
// The one-line text input of the editor and the plug-in (primitives, hollow
// depth, Select Object By UID, the view menu's field of view and clipping
// distance). It holds no window between runs, so the plug-in can make one
// on the editor's heap through New and Delete and never needs Qt itself.
// With no widget application (headless tools and tests) the line is asked
// through the prompt service instead.
#include "foundation/CString.h"

class QWidget;

class CInputLineDialog {
public:
    explicit CInputLineDialog(QWidget* parent = nullptr);
    ~CInputLineDialog();
    CInputLineDialog(const CInputLineDialog&) = delete;
    CInputLineDialog& operator=(const CInputLineDialog&) = delete;

    // A dialog without a parent on the editor's heap, and its release (null allowed).
    static CInputLineDialog* New();
    static void Delete(CInputLineDialog* dialog);

    void SetTitle(const char* title);
    // What the field takes, shown beside it ("Hollow depth in units, a whole
    // number:").
    void SetLabel(const char* label);
    void SetValue(CString value);
    // Bits of CFilterEdit.
    void SetFilter(int filter);
    // Letters, punctuation, space and "." refused: whole numbers (a sign stays).
    static constexpr int kWholeNumberFilter = 101;
    void AllowEmpty(bool allow);
    // The text after OK; valid while the dialog exists.
    const char* GetValue() const;

    // IDOK or IDCANCEL.
    int DoModal();

private:
    QWidget* m_parent;
    CString m_title;
    CString m_label;
    CString m_value;
    int m_filter = 0;
    bool m_allowEmpty = true;
};

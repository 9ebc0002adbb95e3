#pragma once
// The value of one typed property: its text, a colour swatch (colour
// properties; a click opens the colour dialog with a live preview on the
// selection), "Edit Script..." (script properties), and the list of its
// choices (exclusive values) or flag bits (integer properties). The caller
// applies the value text after OK.
#include <QDialog>
#include <vector>

#include "foundation/CString.h"

class CColorStatic;
class CFilterEdit;
class CObjProp;
class COrvexDoc;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CKeyValueDialog : public QDialog {
public:
    explicit CKeyValueDialog(QWidget* parent = nullptr);
    // OK; does nothing while OK is disabled.
    void accept() override;

    int m_nValue = 0;
    CString m_strValue;
    CString m_strTitle;
    int m_nFilter = 0;
    bool m_bAllowEmpty = true;
    CObjProp* m_pProp = nullptr;
    // The document whose selection previews colours (null: the active one).
    COrvexDoc* m_pDoc = nullptr;

    void OnInitDialog();
    int DoModal();

    // The colour button: the colour dialog over the selection.
    void OnColorButton();
    void OnEditScript();

    CFilterEdit* Edit() { return m_edit; }
    CColorStatic* Swatch() { return m_swatch; }
    QPushButton* ScriptButton() { return m_scriptButton; }
    QListWidget* List() { return m_list; }
    QPushButton* OkButton() { return m_ok; }

private:
    bool IsChoiceList() const;
    bool IsFlagList() const;
    void RefreshMarks();
    void SetEditText(const CString& text);
    void OnEditChange();
    void OnListClick(QListWidgetItem* item);
    void OnListCheck(QListWidgetItem* item);
    CObjProp* ChoiceOf(QListWidgetItem* item) const;

    bool m_bReact = false;
    bool m_bMarking = false;
    std::vector<CObjProp*> m_choices;  // by list row
    CFilterEdit* m_edit;
    CColorStatic* m_swatch;
    QPushButton* m_scriptButton;
    QListWidget* m_list;
    QPushButton* m_ok;
};

#pragma once
// "Object Properties": a resizable tool window with one list of the panel's
// merged properties ("Property", "Value"). A click on a row edits its value
// with a dialog fitting its type, a right click always with a line of text;
// the value is then applied. The main frame keeps one modeless instance
// without a document; the Worldspawn command runs a modal one with its
// document, titled "Worldspawn", over the game's worldspawn properties.
// '.' hides the modeless instance and ends the modal one.
#include <QDialog>

#include "editor/dialogs/CObjPropView.h"

class COrvexDoc;
class QTreeWidget;
class QTreeWidgetItem;

class CObjectPropertiesDialog : public QDialog {
public:
    CObjectPropertiesDialog(CObjPropView* panel, COrvexDoc* doc, QWidget* parent = nullptr);

    void OnInitDialog();
    // The modal run (the Worldspawn instance).
    int DoModal();
    // Enter never closes the dialog.
    void accept() override {}

    // The rows: emptied whenever the panel's merged list is rebuilt, so no
    // row outlives the property it shows.
    void ClearRows();
    void AddRow(CObjPropView::CDProp* prop);
    void SetRowValue(int row, const char* value);
    void SetListEnabled(bool enabled);
    int RowCount() const;
    CObjPropView::CDProp* PropOfRow(int row) const;
    QTreeWidget* List() const { return m_list; }
    COrvexDoc* Document() const { return m_pDoc; }

    void OnClickProperty(int row);
    void OnRClickProperty(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool OnKey(QKeyEvent* event);
    void EditAsText(CObjPropView::CDProp* prop, int row);
    void AfterEdit(CObjPropView::CDProp* prop, int row);

    CObjPropView* m_panel;
    COrvexDoc* m_pDoc;
    bool m_bInitialized = false;
    QTreeWidget* m_list;
};

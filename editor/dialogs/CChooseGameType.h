#pragma once
// "Choose Game Type": the game types of the plug-in host, all of them or only
// those served by one plug-in game, sorted. The index last chosen with OK or
// a double click is remembered for the next chooser of the run.
#include <QDialog>
#include <vector>

#include "foundation/CString.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class CChooseGameType : public QDialog {
public:
    // pluginGameName: only the game types that name this plug-in game
    // (null or empty: all).
    explicit CChooseGameType(const char* pluginGameName = nullptr, QWidget* parent = nullptr);
    // OK; does nothing while OK is disabled.
    void accept() override;

    // Shown in place of "Choose Game Type" (set before the run).
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    CString GetGameType() const { return m_gameType; }
    // QDialog::Accepted or Rejected.
    int DoModal();
    // One run for the document's seam: false when cancelled, else chosen
    // gets the game type's name.
    static bool Choose(const char* pluginGameName, const char* title, CString* chosen, QWidget* parent = nullptr);

    // The names offered for filter, sorted without regard to case (equal
    // names keep the host's order).
    static std::vector<CString> GameTypeNames(const char* pluginGameName);
    // The index to select in a list of count names: the remembered one, or
    // the last entry when the list is shorter; -1 for an empty list.
    static int InitialIndex(int count);
    static int RememberedIndex();
    static void SetRememberedIndex(int index);

    QListWidget* List() { return m_list; }
    QPushButton* OkButton() { return m_ok; }
    // Fills the list (the dialog's initialisation; DoModal calls it).
    void OnInitDialog();

private:
    void OnSelChange();
    void OnDblClk(QListWidgetItem* item);

    CString m_filter;
    CString m_title;
    CString m_gameType;
    QListWidget* m_list;
    QPushButton* m_ok;
};

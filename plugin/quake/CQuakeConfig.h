#pragma once
// "Configure <game>": the game's program, its extra command line and its
// folder, the program and command line of each compile tool, and the list of
// texture archives, all edited on the caller's copies. The caller takes the
// copies back after OK and drops them after Cancel.
#include <QDialog>

#include "foundation/CString.h"

class CHScrollListBox;
class QLineEdit;
class QPushButton;
struct CQuakeGameSettings;
class CQuakeTool;
class QLabel;

class CQuakeConfig : public QDialog {
public:
    // filter: the archive patterns, such as "*.pak;*.wad".
    CQuakeConfig(CQuakeGameSettings* settings, const char* gameName, const char* filter, QWidget* parent = nullptr);

    // The configuration dialog as the Quake games run it (true for OK);
    // installed in the games at the plug-in's start.
    static bool Run(CQuakeGameSettings* settings, const char* gameName, const char* filter);

    void OnInitDialog();
    int DoModal();

    // --- commands
    void OnAddPak();
    void OnRemovePak();
    void OnSelectTool(int row);
    void OnBrowseTool();
    void OnBrowseExe();
    void OnBrowseGameDir();
    void UpdateGameDirNote();
    // OK: a Game Directory that cannot hold the game's maps (the game's own
    // folder itself, or one without it) is asked about; No keeps the dialog open.
    void OnOK();

    CHScrollListBox* PakList() const { return m_paks; }
    CHScrollListBox* ToolList() const { return m_tools; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* BrowseToolButton() const { return m_browseTool; }
    QLineEdit* ToolPathEdit() const { return m_toolPath; }
    QLineEdit* ToolCmdLineEdit() const { return m_toolCmdLine; }
    QLineEdit* ExePathEdit() const { return m_exePath; }
    QLineEdit* ExeCmdLineEdit() const { return m_exeCmdLine; }
    QLineEdit* GameDirEdit() const { return m_gameDir; }
    QLabel* GameDirNote() const { return m_gameDirNote; }

    // The open-file dialog's filters: the game's archives (matched without
    // regard to letter case, as archives copied from other systems come), and
    // programs, where all files show first: Linux programs have no ".exe".
    QString PakFilter() const;
    static QString ExeFilter();

private:
    CString AskFile(const CString& title, const QString& filter, const QString& selectedFilter, const char* suffix,
                    const CString& start);
    CQuakeTool* SelectedTool();

    CQuakeGameSettings* m_settings;
    CString m_gameName;
    CString m_filter;
    int m_selectedTool = -1;

    CHScrollListBox* m_paks;
    QPushButton* m_add;
    QPushButton* m_remove;
    CHScrollListBox* m_tools;
    QLineEdit* m_toolPath;
    QLineEdit* m_toolCmdLine;
    QPushButton* m_browseTool;
    QLineEdit* m_exePath;
    QPushButton* m_browseExe;
    QLineEdit* m_exeCmdLine;
    QLineEdit* m_gameDir;
    // Says what the game directory holds, and when the one typed does not.
    QLabel* m_gameDirNote;
    QPushButton* m_browseDir;
};

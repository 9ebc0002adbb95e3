#pragma once
// "Build Options", shown before every compile: which tools run (the check
// boxes of "Tools"), which options the current tool gets (those of
// "Options") and the current tool's additional command line. It edits the
// compile's copy of the tools through CQuakeBuildOptions; the caller takes
// the copy after OK and drops it after Cancel.
#include <QDialog>
#include <QRect>
#include <vector>

#include "plugin/quake/CQuakeBuildOptions.h"

class QLineEdit;
class QListWidget;

class CQuakeBuildOptionsDialog : public QDialog {
public:
    explicit CQuakeBuildOptionsDialog(std::vector<CQuakeTool>* tools, QWidget* parent = nullptr);

    // The dialog as the games' compile runs it (true for OK); installed
    // with QuakeSetBuildOptionsRunner at the plug-in's start.
    static bool Run(std::vector<CQuakeTool>* tools, const char* gameName);
    int DoModal();

    QListWidget* ToolList() const { return m_toolList; }
    QListWidget* OptionList() const { return m_optionList; }
    QLineEdit* CommandLineEdit() const { return m_commandLine; }
    // Where the check box of a list's row lies, in the list's viewport.
    static QRect CheckBoxRect(QListWidget* list, int row);

    // OK: the edit's text goes to the current tool first.
    void accept() override;

protected:
    // A press on a row's check box toggles it and leaves the current row
    // as it was; a press elsewhere on a row goes on to the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnToolRowChanged(int row);
    void ToggleToolRow(int row);
    void ToggleOptionRow(int row);
    // The options list and the edit for the current tool.
    void ShowCurrentTool();

    CQuakeBuildOptions m_options;
    std::vector<CQuakeBuildOptions::OptionRow> m_optionRows;
    QListWidget* m_toolList;
    QListWidget* m_optionList;
    QLineEdit* m_commandLine;
};

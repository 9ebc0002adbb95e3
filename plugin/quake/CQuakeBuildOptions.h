#pragma once
// What the build-options dialog decides, apart from its widgets: which tool
// is current, which tools run, which options are on and the extra arguments
// of each tool. The dialog shows rows from here and forwards its clicks; it
// works on the compile's copy of the tool list, which the caller drops on
// Cancel.
#include <vector>

#include "foundation/CString.h"
#include "plugin/quake/CQuakeTool.h"

class CQuakeBuildOptions {
public:
    // One row of the options list: the option's index in the tool and its check.
    struct OptionRow {
        int option;
        CString displayName;
        bool checked;
    };

    // The first tool, when there is one, becomes current.
    explicit CQuakeBuildOptions(std::vector<CQuakeTool>* tools);

    int GetToolCount() const { return int(m_tools->size()); }
    const char* GetToolName(int tool) const { return (*m_tools)[size_t(tool)].m_name; }
    bool IsToolChecked(int tool) const { return (*m_tools)[size_t(tool)].m_enabled; }
    // -1 when there are no tools.
    int GetCurrentTool() const { return m_current; }
    // The current tool's options that can be chosen ("always" ones are not shown).
    std::vector<OptionRow> GetOptionRows() const;
    // The text the extra-arguments edit shows for the current tool.
    const CString& GetEditText() const { return m_editText; }
    void SetEditText(const char* text) { m_editText = text ? text : ""; }

    // A click on a tool's check box.
    void ToggleTool(int tool);
    // A click elsewhere on a tool's row: the edit's text goes to the current
    // tool, then the clicked tool becomes current.
    void SelectTool(int tool);
    // A click on the check box of an options row (OptionRow::option).
    void ToggleOption(int option);
    // OK: the edit's text goes to the current tool.
    void Accept();

private:
    bool ValidTool(int tool) const { return tool >= 0 && tool < GetToolCount(); }
    void StoreEditText();

    std::vector<CQuakeTool>* m_tools;
    int m_current = -1;
    CString m_editText;
};

#include "plugin/quake/CQuakeBuildOptions.h"

CQuakeBuildOptions::CQuakeBuildOptions(std::vector<CQuakeTool>* tools) : m_tools(tools)
{
    if (!m_tools->empty()) {
        m_current = 0;
        m_editText = m_tools->front().m_extraArgs;
    }
}

std::vector<CQuakeBuildOptions::OptionRow> CQuakeBuildOptions::GetOptionRows() const
{
    std::vector<OptionRow> rows;
    if (!ValidTool(m_current))
        return rows;
    const CQuakeTool& tool = (*m_tools)[size_t(m_current)];
    for (size_t i = 0; i < tool.m_options.size(); ++i) {
        const CQuakeToolOpt& option = tool.m_options[i];
        if (!option.m_always)
            rows.push_back({int(i), option.m_displayName, (tool.m_optionMask & option.m_bit) != 0});
    }
    return rows;
}

void CQuakeBuildOptions::ToggleTool(int tool)
{
    if (ValidTool(tool))
        (*m_tools)[size_t(tool)].m_enabled = !(*m_tools)[size_t(tool)].m_enabled;
}

void CQuakeBuildOptions::SelectTool(int tool)
{
    if (!ValidTool(tool))
        return;
    StoreEditText();
    m_current = tool;
    m_editText = (*m_tools)[size_t(tool)].m_extraArgs;
}

void CQuakeBuildOptions::ToggleOption(int option)
{
    if (!ValidTool(m_current))
        return;
    CQuakeTool& tool = (*m_tools)[size_t(m_current)];
    if (option < 0 || size_t(option) >= tool.m_options.size() || tool.m_options[size_t(option)].m_always)
        return;
    tool.m_optionMask ^= tool.m_options[size_t(option)].m_bit;
}

void CQuakeBuildOptions::Accept() { StoreEditText(); }

void CQuakeBuildOptions::StoreEditText()
{
    if (ValidTool(m_current))
        (*m_tools)[size_t(m_current)].m_extraArgs = m_editText;
}

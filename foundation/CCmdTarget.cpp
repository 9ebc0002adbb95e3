#include "foundation/CCmdTarget.h"

#include "foundation/CCmdUI.h"

CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::AddCommand(unsigned id, CommandHandler onCommand, UpdateHandler onUpdate)
{
    AddCommandRange(id, id, std::move(onCommand), std::move(onUpdate));
}

void CCmdTarget::AddCommandRange(unsigned first, unsigned last, CommandHandler onCommand, UpdateHandler onUpdate)
{
    if (last < first)
        return;
    m_map.emplace(first, Entry{last, std::move(onCommand), std::move(onUpdate)});
}

void CCmdTarget::RemoveCommand(unsigned id)
{
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it->first <= id && id <= it->second.last)
            it = m_map.erase(it);
        else
            ++it;
    }
}

const CCmdTarget::Entry* CCmdTarget::FindEntry(unsigned id) const
{
    // The latest entry covering id wins, so a target can override a range
    // with a single id.
    const Entry* found = nullptr;
    for (auto it = m_map.begin(); it != m_map.end() && it->first <= id; ++it)
        if (id <= it->second.last)
            found = &it->second;
    return found;
}

bool CCmdTarget::OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    const Entry* entry = FindEntry(id);
    if (!entry)
        return false;
    if (code == kCommand) {
        if (!entry->onCommand)
            return false;
        if (info) {
            info->pTarget = this;
            return true;
        }
        // Copy first: the handler may change this target's command map.
        CommandHandler handler = entry->onCommand;
        handler(id);
        return true;
    }
    if (code == kUpdateCommandUI) {
        if (!entry->onUpdate || !extra)
            return false;
        if (info) {
            info->pTarget = this;
            return true;
        }
        UpdateHandler handler = entry->onUpdate;
        handler(id, static_cast<CCmdUI*>(extra));
        return true;
    }
    return false;
}

#pragma once
// Something that handles commands: documents, views, frames and the
// application. Commands arrive through OnCmdMsg with a code: kCommand to run
// the command, kUpdateCommandUI (extra is the CCmdUI*) to ask its state.
// A non-null info asks only whether the target handles the command.
#include <functional>
#include <map>

class CCmdUI;
class CCmdTarget;

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget {
public:
    static constexpr int kCommand = 0;
    static constexpr int kUpdateCommandUI = -1;

    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    // True when handled. The base serves the entries of the command map.
    virtual bool OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info);

    using CommandHandler = std::function<void(unsigned id)>;
    using UpdateHandler = std::function<void(unsigned id, CCmdUI* cmdUI)>;
    // The command map: ids first..last run onCommand; onUpdate (may be empty)
    // answers their update requests. A later entry for the same id wins.
    void AddCommand(unsigned id, CommandHandler onCommand, UpdateHandler onUpdate = {});
    void AddCommandRange(unsigned first, unsigned last, CommandHandler onCommand, UpdateHandler onUpdate = {});
    void RemoveCommand(unsigned id);

private:
    struct Entry {
        unsigned last;
        CommandHandler onCommand;
        UpdateHandler onUpdate;
    };
    const Entry* FindEntry(unsigned id) const;
    std::multimap<unsigned, Entry> m_map;  // keyed by the first id
};

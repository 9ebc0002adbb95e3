#pragma once
// A plug-in menu item of the File or Edit menu: a command object that holds
// the plug-in object it serves.
class CDynamicMenuItem {
public:
    CDynamicMenuItem() = default;
    CDynamicMenuItem(const CDynamicMenuItem&) = delete;
    CDynamicMenuItem& operator=(const CDynamicMenuItem&) = delete;
    virtual ~CDynamicMenuItem() = default;
    virtual void Execute() = 0;
};

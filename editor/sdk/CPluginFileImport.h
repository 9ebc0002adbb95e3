#pragma once
// A reader of a foreign map format, offered by a plug-in.
#include "foundation/CLLObject.h"
#include "foundation/CString.h"

class COrvexDoc;

class CPluginFileImport : public CLLObject {
public:
    // slot 0 (never called by the editor)
    ~CPluginFileImport() override = default;
    // slot 1
    virtual void Release() = 0;
    // slot 2: fills the empty, already bound document.
    virtual bool Import(const char* path, COrvexDoc* doc) = 0;
    // slots 3-5: menu and message text, extension without the dot, and the
    // name of the game that must serve the imported map.
    virtual const char* GetTypeName() = 0;
    virtual const char* GetExtension() = 0;
    virtual const char* GetGameName() = 0;
    // slot 6: what the last Import left out that the user must be told
    // where he looks (a box, after the import), as the box's text; empty
    // when it left out nothing of the kind. None by default.
    virtual CString GetImportNotice() { return CString(); }
};

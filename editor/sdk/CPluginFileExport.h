#pragma once
// A writer of a foreign map format, offered by a plug-in.
#include "foundation/CLLObject.h"

class COrvexDoc;

class CPluginFileExport : public CLLObject {
public:
    // slot 0 (never called by the editor)
    ~CPluginFileExport() override = default;
    // slot 1
    virtual void Release() = 0;
    // slot 2: forCompile also writes the side files the compile tools need.
    virtual bool Export(const char* path, bool forCompile, COrvexDoc* doc) = 0;
    // slots 3-4: menu and dialog text, extension without the dot.
    virtual const char* GetTypeName() = 0;
    virtual const char* GetExtension() = 0;
};

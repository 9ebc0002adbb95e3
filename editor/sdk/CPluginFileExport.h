#pragma once
// A writer of a foreign map format, offered by a plug-in.
#include <vector>

#include "foundation/CLLObject.h"
#include "foundation/CString.h"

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
    // slot 5: the files beside the map at path that Export with forCompile
    // writes too (native paths), so that the compile asks about them with
    // the map before it replaces any. None by default.
    virtual std::vector<CString> GetCompileSideFiles(const char* path)
    {
        (void)path;
        return {};
    }
    // slot 6: what the file at path holds that an Export over it would lose
    // because the editor cannot hold it (blocks the importer leaves out), as
    // a sentence for the question the editor asks first; empty when the file
    // holds nothing of the kind or is not there. None by default.
    virtual CString WhatExportLoses(const char* path)
    {
        (void)path;
        return CString();
    }
};

#pragma once
// Root object of one plug-in library. The editor only calls these
// operations; their order is the contract with the plug-in, slot for slot.
#include "foundation/CLLObject.h"

class CPluginGame;
class CPluginFileImport;
class CObjectCreator;

class CPlugin : public CLLObject {
public:
    // slot 0
    ~CPlugin() override = default;
    // slot 1: the object deletes itself.
    virtual void Release() = 0;
    // slots 2-4: null ends each enumeration.
    virtual CPluginGame* GetGame(int index) = 0;
    virtual CPluginFileImport* GetFileImport(int index) = 0;
    virtual CObjectCreator* NewObjectCreator(int index) = 0;
    // slot 5: no meaning for the editor, never called.
    virtual void* Reserved(int, int) { return nullptr; }
};

// The two plain exports a plug-in library offers, looked up by name.
extern "C" {
typedef int (*PluginAPIVersionProc)();
typedef CPlugin* (*PluginCreateProc)(int index);
}
// The only interface version the host accepts.
constexpr int kPluginAPIVersion = 1;

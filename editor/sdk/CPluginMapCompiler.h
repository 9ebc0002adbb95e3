#pragma once
// A compile running on a worker thread of the plug-in. Its own worker
// deletes it and clears the document's compiler slot; the editor never does.
class CPluginMapCompiler {
public:
    // slot 0 (never called by the editor)
    virtual ~CPluginMapCompiler() = default;
    // slot 1: asks the compile to end as soon as it can.
    virtual void Abort() = 0;
};

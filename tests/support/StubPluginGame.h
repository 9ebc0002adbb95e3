#pragma once
// A plug-in game that does nothing: every operation answers "none", "no" or
// "done". Test, fuzz and benchmark games derive from it and override only
// what they are about. Header only, so fake plug-in modules can use it too.
#include "editor/sdk/CPluginGame.h"

class StubPluginGame : public CPluginGame {
public:
    explicit StubPluginGame(const char* name = "TestPlugin", int dataVersion = 1)
        : m_stubName(name), m_stubDataVersion(dataVersion)
    {
    }

    void LoadSettings(OSPrefsSection*) override {}
    void SaveSettings(OSPrefsSection*) override {}
    void Release() override {}
    const char* GetName() override { return m_stubName; }
    bool HasConfigDialog() override { return false; }
    bool Configure() override { return false; }
    int GetDataVersion() override { return m_stubDataVersion; }
    void GetMapPath(const char*, char* out, int outLen) override
    {
        if (out && outLen > 0)
            out[0] = '\0';
    }
    CPluginFileExport* NewCompileExporter() override { return nullptr; }
    CPluginFileExport* NewMapExporter(int) override { return nullptr; }
    CLinkedList<CShader>* GetTextureList() override { return nullptr; }
    void CompileMap(COrvexDoc*, bool) override {}
    bool HasPointFile(COrvexDoc*) override { return false; }
    void LoadPointFile(COrvexDoc*) override {}
    CLinkedList<CObjProp>* GetWorldspawnProps(COrvexDoc*) override { return nullptr; }
    CMapObject* NewObject(int, int) override { return nullptr; }
    CUndoRedoAction* NewUndoAction(int) override { return nullptr; }
    CObjectCreator* NewObjectCreator(int) override { return nullptr; }
    void RunGame(const char*) override {}
    void AddVertDragManipulators(COrvexDoc*) override {}
    void UpdateVertDragCentre(COrvexDoc*) override {}
    void SetVertEditMode(COrvexDoc*, bool) override {}
    void SetFaceEditMode(COrvexDoc*, bool) override {}
    void AddVertManipulators(COrvexDoc*, int, CPickObject**, bool) override {}
    void AttachUserData(COrvexDoc*) override {}
    void DetachUserData(COrvexDoc*) override {}
    bool ReadUserData(CFile*, COrvexDoc*, int) override { return true; }
    bool WriteUserData(CFile*, COrvexDoc*, int) override { return true; }

private:
    const char* m_stubName;
    int m_stubDataVersion;
};

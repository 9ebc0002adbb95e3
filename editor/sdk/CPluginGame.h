#pragma once
// One game that a plug-in supports. The editor uses slots 0 to 29 in this
// order; an implementation may add its own virtual operations after them.
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"

class CFile;
class COrvexDoc;
class CShader;
class CObjProp;
class CMapObject;
class CPickObject;
class CUndoRedoAction;
class CObjectCreator;
class CPluginFileExport;
struct OSPrefsSection;

class CPluginGame : public CLLObject {
public:
    // slot 0 (never called by the editor)
    ~CPluginGame() override = default;
    // slots 1-2: the game's own section of "9:plugins.ini".
    virtual void LoadSettings(OSPrefsSection* section) = 0;
    virtual void SaveSettings(OSPrefsSection* section) = 0;
    // slot 3: deletes the game and what it owns.
    virtual void Release() = 0;
    // slot 4: constant, unique, compared case-sensitively.
    virtual const char* GetName() = 0;
    // slot 5: no meaning for the editor, never called.
    virtual bool Reserved() { return true; }
    // slots 6-8
    virtual bool HasConfigDialog() = 0;
    virtual bool Configure() = 0;
    virtual int GetDataVersion() = 0;
    // slot 9: at most outLen bytes including the terminator.
    virtual void GetMapPath(const char* title, char* out, int outLen) = 0;
    // slots 10-11
    virtual CPluginFileExport* NewCompileExporter() = 0;
    virtual CPluginFileExport* NewMapExporter(int index) = 0;
    // slot 12: owned by the game, stable between calls.
    virtual CLinkedList<CShader>* GetTextureList() = 0;
    // slots 13-16
    virtual void CompileMap(COrvexDoc* doc, bool runAfter) = 0;
    virtual bool HasPointFile(COrvexDoc* doc) = 0;
    virtual void LoadPointFile(COrvexDoc* doc) = 0;
    virtual CLinkedList<CObjProp>* GetWorldspawnProps(COrvexDoc* doc) = 0;
    // slots 17-19: null when the class id is not the game's / ends the enumeration.
    virtual CMapObject* NewObject(int classId, int subClass) = 0;
    virtual CUndoRedoAction* NewUndoAction(int classId) = 0;
    virtual CObjectCreator* NewObjectCreator(int index) = 0;
    // slot 20: mapPath may be null.
    virtual void RunGame(const char* mapPath) = 0;
    // slots 21-25
    virtual void AddVertDragManipulators(COrvexDoc* doc) = 0;
    virtual void UpdateVertDragCentre(COrvexDoc* doc) = 0;
    virtual void SetVertEditMode(COrvexDoc* doc, bool on) = 0;
    virtual void SetFaceEditMode(COrvexDoc* doc, bool on) = 0;
    virtual void AddVertManipulators(COrvexDoc* doc, int count, CPickObject** picks, bool select) = 0;
    // slots 26-27: the game's per-document data (COrvexDoc::SetUserData).
    virtual void AttachUserData(COrvexDoc* doc) = 0;
    virtual void DetachUserData(COrvexDoc* doc) = 0;
    // slots 28-29: the game's block of the native map file.
    virtual bool ReadUserData(CFile* file, COrvexDoc* doc, int version) = 0;
    virtual bool WriteUserData(CFile* file, COrvexDoc* doc, int version) = 0;
};

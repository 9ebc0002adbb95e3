#pragma once
// A way of making a new map object, offered in the creation tree. Creators
// come from plug-ins and games (and one per placeable entity class); they
// live on the heap of the module that made them, so the document gives them
// back through Release and never deletes them.
#include "foundation/CLLObject.h"

class COrvexDoc;
class CMapObject;

class CObjectCreator : public CLLObject {
public:
    // slot 0 (never called by the editor)
    ~CObjectCreator() override = default;
    // slot 1: the creator deletes itself.
    virtual void Release() = 0;
    // slot 2: place in the creation tree, levels separated by "\n".
    virtual const char* GetMenuName() = 0;
    // slot 3: a new object in no list and without a UID, or null.
    virtual CMapObject* Create(COrvexDoc* doc) = 0;
};

#pragma once
// An entity of the map: for now only what the object bases need to hand the
// selection of an owned object to its owner.
#include "editor/model/CMapObject.h"

class CEntity : public CMapObject {
public:
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // Selects (deselects) every object the entity owns, and the entity.
    void SelectOwnedObjects(COrvexDoc* doc);
    void DeselectOwnedObjects(COrvexDoc* doc);
};

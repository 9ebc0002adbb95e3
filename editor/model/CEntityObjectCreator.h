#pragma once
// The creator the document offers for one placeable entity class: its menu
// path is "Entities\n" followed by the class's tree path.
#include <cstddef>

#include "editor/model/CObjectCreator.h"
#include "foundation/CString.h"

class CEntDef;

class CEntityObjectCreator : public CObjectCreator {
public:
    explicit CEntityObjectCreator(CEntDef* definition);
    ~CEntityObjectCreator() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    void Release() override;
    const char* GetMenuName() override { return m_menuName; }
    CMapObject* Create(COrvexDoc* doc) override;
    CEntDef* GetEntDef() const { return m_definition; }

private:
    CEntDef* m_definition;  // borrowed from the game type
    CString m_menuName;
};

/*
 * Creates entities of one definition for the document: Create passes the stored definition to
 * CEntity::MakeEntity, and Release destroys the creator with delete, so the creator must come from
 * new.
 */
#include "editor/model/CEntityObjectCreator.h"

#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CEntityObjectCreator)

CEntityObjectCreator::CEntityObjectCreator(CEntDef* definition)
    : m_definition(definition), m_menuName(CString("Entities\n") + definition->GetTreeDisplayName())
{
}

CEntityObjectCreator::~CEntityObjectCreator() = default;

void CEntityObjectCreator::Release() { delete this; }

CMapObject* CEntityObjectCreator::Create(COrvexDoc* doc) { return CEntity::MakeEntity(doc, m_definition); }

// The brush's place in the document: its pick handle while it is shown in
// the map, and its vertex handles while it is edited by vertex.
#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushHandle_Manipulator.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"

namespace {
// Out of the document's lists (when it is in one) and deleted. The document
// ends the program on a handle that is in no list, so only listed handles
// are detached.
void DiscardHandle(COrvexDoc* doc, CManipulator* handle)
{
    if (!handle)
        return;
    if (doc && handle->GetHolder())
        doc->DetachManipulator(handle);
    else if (handle->GetHolder())
        handle->GetHolder()->RemoveItem(handle);
    delete handle;
}
}  // namespace

void CQBrush::AddPickHandle(COrvexDoc* doc)
{
    // One handle at a time: a brush that already has one keeps it.
    if (m_pickHandle || !doc)
        return;
    m_pickHandle = new CQBrushHandle_Manipulator(this);
    doc->AddManipulatorToMap(m_pickHandle);
}

void CQBrush::ReleasePickHandle(COrvexDoc* doc)
{
    // Hiding and then removing (or carving) a brush both come here; the
    // pointer goes with the first, so the handle is freed once.
    CQBrushHandle_Manipulator* handle = m_pickHandle;
    m_pickHandle = nullptr;
    DiscardHandle(doc, handle);
}

void CQBrush::OnAddToMap(COrvexDoc* doc)
{
    if (!IsAttached() && IsVisible())
        AddPickHandle(doc);
    if (IsSelected())
        DestroyVertexManipulators(doc);
    DeselectAllFaces();
    CMapObject::OnAddToMap(doc);
}

void CQBrush::OnAddToSelection(COrvexDoc* doc)
{
    if (doc && doc->IsEditingVerts() && !doc->IsInTrackAnimationMode())
        CreateVertexManipulators(doc);
}

void CQBrush::OnRemoveFromMap(COrvexDoc* doc)
{
    ReleasePickHandle(doc);
    DestroyVertexManipulators(doc);
    ReleaseRenderMesh();  // a removed brush waits in the undo list undrawn
    CMapObject::OnRemoveFromMap(doc);
}

void CQBrush::OnSetVisible(bool visible, COrvexDoc* doc)
{
    if (visible) {
        AddPickHandle(doc);
    } else {
        DestroyVertexManipulators(doc);
        ReleasePickHandle(doc);
        ReleaseRenderMesh();
    }
    CMapObject::OnSetVisible(visible, doc);
}

void CQBrush::CreateVertexManipulators(COrvexDoc* doc)
{
    DestroyVertexManipulators(doc);
    if (!doc || m_vertexCount <= 0)
        return;
    m_vertexHandles.reset(new CQBrushVertex_Manipulator*[size_t(m_vertexCount)]);
    for (int i = 0; i < m_vertexCount; ++i) {
        CQBrushVertex_Manipulator* handle = new CQBrushVertex_Manipulator(this, &m_vertices[size_t(i)]);
        m_vertexHandles[size_t(i)] = handle;
        doc->AddManipulatorToMap(handle);
    }
    m_vertexHandleCount = m_vertexCount;
}

void CQBrush::DestroyVertexManipulators(COrvexDoc* doc)
{
    for (int i = 0; i < m_vertexHandleCount; ++i)
        DiscardHandle(doc, m_vertexHandles[size_t(i)]);
    m_vertexHandles.reset();
    m_vertexHandleCount = 0;
}

int CQBrush::CreateVertexManipulatorsCallback(CMapObject* object, void* doc, void*)
{
    if (CQBrush* brush = dynamic_cast<CQBrush*>(object))
        brush->CreateVertexManipulators(static_cast<COrvexDoc*>(doc));
    return 0;
}

int CQBrush::DestroyVertexManipulatorsCallback(CMapObject* object, void* doc, void*)
{
    if (CQBrush* brush = dynamic_cast<CQBrush*>(object))
        brush->DestroyVertexManipulators(static_cast<COrvexDoc*>(doc));
    return 0;
}

#include "editor/model/CManipulator.h"

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CManipulator)

CManipulator::~CManipulator() = default;

void CManipulator::OnDraw(CMapView*) {}

bool CManipulator::GetDrawnShape(CMapView*, DrawnShape*) { return false; }

CMapObject* CManipulator::GetSelectTarget() { return nullptr; }

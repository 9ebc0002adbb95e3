#include "editor/model/CObjectFilter.h"

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CObjectFilter)

namespace {
const char* const kMenuTexts[CObjectFilter::kNumClasses] = {
    "No Draw",      "Solid",        "Window",      "Water",       "Areaportal",
    "Detail",       "No Shadow",    "Always Shadow", "Monster Clip", "Player Clip",
    "Corona Block", "Camera Clip",  "Sky Box",     "Sky Portal",
};
}

CObjectFilter::CObjectFilter() { SetBrushFilters(false); }

CObjectFilter::~CObjectFilter() = default;

void CObjectFilter::SetBrushFilters(bool on)
{
    for (bool& flag : m_flags)
        flag = on;
}

const char* CObjectFilter::GetMenuText(int contentClass)
{
    if (contentClass < 0 || contentClass >= kNumClasses)
        return nullptr;
    return kMenuTexts[contentClass];
}

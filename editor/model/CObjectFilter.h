#pragma once
// The document's set of brush content classes filtered out of the views: a
// true flag deselects and hides brushes of that class when applied.
#include <cstddef>

class CObjectFilter {
public:
    enum ContentClass {
        kNoDraw = 0,
        kSolid,
        kWindow,
        kWater,
        kAreaportal,
        kDetail,
        kNoShadow,
        kAlwaysShadow,
        kMonsterClip,
        kPlayerClip,
        kCoronaBlock,
        kCameraClip,
        kSkybox,
        kSkyPortal,
        kNumClasses
    };

    CObjectFilter();
    CObjectFilter(const CObjectFilter&) = default;
    CObjectFilter& operator=(const CObjectFilter&) = default;
    virtual ~CObjectFilter();

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // Sets all fourteen flags to on.
    void SetBrushFilters(bool on);
    // The Brush Filter menu text of a content class ("No Draw" ...); null
    // outside 0..kNumClasses-1.
    static const char* GetMenuText(int contentClass);

    // Indexed by ContentClass; read and toggled by the filter commands.
    bool m_flags[kNumClasses];
};

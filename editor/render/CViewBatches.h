#pragma once
// The batched drawing of a view's object lists. Objects are kept in chunks of
// a few hundred; each chunk holds its vertices and indices in buffer objects,
// grouped by texture and material, and is rebuilt only when one of its
// objects changed, left or joined. A frame draws each chunk that lies in the
// view with one call per group. Objects the batches cannot reproduce exactly
// (line meshes, 2D variants, textured outlines) and entities are drawn
// through their mesh callbacks, entities last, as the unbatched drawing does.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "editor/render/RViewDraw.h"

class CMapObject;
class CMapView;
struct RTex_s;

class CViewBatches {
public:
    enum Pass { kShadedLit, kShadedUnlit, kWire, kOutline };

    CViewBatches();
    ~CViewBatches();
    CViewBatches(const CViewBatches&) = delete;
    CViewBatches& operator=(const CViewBatches&) = delete;

    void Draw(CMapView* view, CLinkedList<CMapObject>* list, int pass, RMeshCallback callback, uint32_t stateBits,
              uint32_t blendBits, uint32_t colour);

    bool HoldsGLObjects() const;
    // Deletes the buffer objects (the view's context is current).
    void Release();
    // Drops everything without OpenGL calls (the context is gone).
    void Forget();

    // What the last Draw did, for tests and the benchmark.
    struct Stats {
        int chunksDrawn = 0;
        int chunksCulled = 0;
        int chunksRebuilt = 0;
        int objectsRebuilt = 0;
        int objectsBatched = 0;
        int objectsThroughCallbacks = 0;
    };
    const Stats& LastStats() const { return m_stats; }
    // Summed over every Draw since the last reset.
    Stats TakeTotals();

    struct Set;

private:
    std::map<std::tuple<const void*, int, uint32_t>, std::unique_ptr<Set>> m_sets;
    Stats m_stats, m_totals;
};

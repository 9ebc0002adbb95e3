// Times the document's edit cycle on many simple objects: select them all,
// snapshot them for undo, undo and redo. Prints the times for 1,000 and for
// 10,000 objects and their ratio; the cost should grow linearly (a ratio
// near 10, at most 12).
#include <chrono>
#include <cstdio>

#include "editor/model/COrvexDoc.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "bench/BenchBox.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One full cycle on a document of n objects; returns seconds.
double RunCycle(int n)
{
    COrvexDoc doc;
    for (int i = 0; i < n; ++i) {
        BenchBox* box = new BenchBox(vec3(float(i % 100) * 16, float(i / 100) * 16, 0));
        doc.AssignUID(box);
        doc.AddObjectToMap(box);
    }
    const auto start = std::chrono::steady_clock::now();
    while (CMapObject* o = doc.GetObjectList()->head)
        doc.AddObjectToSelection(o);
    doc.UpdateSelectionInterface();
    doc.GenericUndoRedoFromSelection()->SetTitle("Move");
    vec3 delta(4, 0, 0);
    doc.GetSelectedObjectList()->WalkList(
        [](CMapObject* o, void* d, void* dc) {
            o->SetObjectWorldPos(o->GetObjectWorldPos() + *static_cast<vec3*>(d), static_cast<COrvexDoc*>(dc));
            return 0;
        },
        &delta, &doc);
    doc.OnEditUndo();
    doc.OnEditRedo();
    doc.ClearSelection();
    return Seconds(start);
}

double Best(int n, int rounds)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const double t = RunCycle(n);
        if (t < best)
            best = t;
    }
    return best;
}
}  // namespace

int main()
{
    // The same number of rounds at both sizes, so that the best of them is
    // drawn from the same number of tries and the ratio measures the code.
    constexpr int kRounds = 15;
    const double small = Best(1000, kRounds);
    const double large = Best(10000, kRounds);
    const double ratio = large / small;
    std::printf("select, snapshot, undo, redo of 1000 objects: %.3f ms\n", small * 1000.0);
    std::printf("select, snapshot, undo, redo of 10000 objects: %.3f ms\n", large * 1000.0);
    std::printf("ratio 10000 / 1000: %.2f (linear growth gives about 10, at most 12)\n", ratio);
    return ratio <= 12.0 ? 0 : 1;
}

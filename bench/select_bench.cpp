// Times selecting and then deselecting half of a map's objects, one click at
// a time in a random order, at 25,000, 50,000 and 100,000 objects. Every
// selection moves an object out of the middle of one document list into the
// other, so the cost should grow linearly: the 100,000 figure within 2.5
// times the 50,000 one.
//
// Usage: select_bench [rounds]  (the best of that many rounds per size, 3 by
// default; the same number at every size).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BenchBox.h"
#include "editor/model/COrvexDoc.h"

namespace {

// Selects half of n objects in a random order, then deselects them in
// another; returns seconds. The seed is the same at every size.
double RunOnce(int n)
{
    COrvexDoc doc;
    std::vector<CMapObject*> objects;
    objects.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        BenchBox* box = new BenchBox(vec3(float(i % 300) * 16, float(i / 300) * 16, 0));
        doc.AssignUID(box);
        doc.AddObjectToMap(box);
        objects.push_back(box);
    }
    std::mt19937 random(46);
    std::shuffle(objects.begin(), objects.end(), random);
    objects.resize(size_t(n / 2));
    std::vector<CMapObject*> back = objects;
    std::shuffle(back.begin(), back.end(), random);

    const auto start = std::chrono::steady_clock::now();
    for (CMapObject* o : objects)
        o->Select(&doc, nullptr, true);
    for (CMapObject* o : back)
        o->Deselect(&doc, nullptr, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (doc.GetSelectedObjectList()->head) {
        std::fprintf(stderr, "objects left selected at %d\n", n);
        std::exit(2);
    }
    return seconds;
}

double Best(int n, int rounds)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r)
        best = std::min(best, RunOnce(n));
    return best;
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int sizes[] = {25000, 50000, 100000};
    double seconds[3];
    for (int i = 0; i < 3; ++i) {
        seconds[i] = Best(sizes[i], rounds);
        std::printf("select and deselect %d of %d objects: %.3f ms\n", sizes[i] / 2, sizes[i], seconds[i] * 1000.0);
    }
    const double ratio = seconds[2] / seconds[1];
    std::printf("ratio 100000 / 50000: %.2f (linear growth gives about 2, at most 2.5)\n", ratio);
    return ratio <= 2.5 ? 0 : 1;
}

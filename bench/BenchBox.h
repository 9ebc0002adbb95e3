#pragma once
// The plain box the document benchmarks fill their maps with: the least an
// object needs to be selected, snapshotted for undo, undone and redone.

#include "editor/model/CMapObject.h"

class BenchBox : public CMapObject {
public:
    explicit BenchBox(const vec3& at) : m_at(at) {}
    BenchBox(const BenchBox& src) : CMapObject(src), m_at(src.m_at) {}
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_at;
        *maxs = m_at + vec3(8, 8, 8);
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return m_at; }
    void SetObjectWorldPos(const vec3& pos, COrvexDoc*) override { m_at = pos; }
    int GetClass() override { return kClassBrush; }
    CMapObject* Clone() override { return new BenchBox(*this); }

private:
    vec3 m_at;
};

#pragma once
// The Quake 2 map-text format: lower-case texture paths and contents,
// surface flags and value on every face line.
#include "plugin/quake/CQuakeMap.h"

class CQuake2Map : public CQuakeMap {
public:
    CQuake2Map() = default;
    ~CQuake2Map() override;

    const char* GetTypeName() override { return "Quake2 Map"; }
    const char* GetGameName() override { return "Quake2"; }
    void WriteBrush(CQBrush* brush, COrvexDoc* doc) override;

protected:
    int GetFormatGameIndex() const override { return 1; }
    bool ReadsFaceNumbers() const override { return true; }
    CShader* LookupShader(const CString& lowerName, COrvexDoc* doc) override;
};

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
    // The game reads its textures from its own archives: no WAD is written.
    bool ExportWad(const char*, COrvexDoc*) override { return true; }
    std::vector<CString> GetCompileSideFiles(const char*) override { return {}; }
    void WriteBrush(CQBrush* brush, COrvexDoc* doc) override;

protected:
    int GetFormatGameIndex() const override { return 1; }
    bool ReadsFaceNumbers() const override { return true; }
    CShader* LookupShader(const CString& lowerName, COrvexDoc* doc) override;
};

#pragma once
// The Quake 3 map-text format: the Quake face syntax under the Quake 3 names.
#include "plugin/quake/CQuakeMap.h"

class CQuake3Map : public CQuakeMap {
public:
    CQuake3Map() = default;
    ~CQuake3Map() override;

    const char* GetTypeName() override { return "Quake3 Map"; }
    const char* GetGameName() override { return "Quake3"; }
    // The game reads its textures from its own archives: no WAD is written.
    bool ExportWad(const char*, COrvexDoc*) override { return true; }
    std::vector<CString> GetCompileSideFiles(const char*) override { return {}; }

protected:
    int GetFormatGameIndex() const override { return 2; }
    // Ordinary Quake 3 files carry contents, flags and value after a face
    // too; they are read and dropped (the game takes them from its shaders).
    bool ReadsFaceNumbers() const override { return true; }
    bool SkipsUnheldBlocks() const override { return true; }
};

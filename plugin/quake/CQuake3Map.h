#pragma once
// The Quake 3 map-text format: the Quake face syntax under the Quake 3
// names, with contents, surface flags and value after every face as Quake 2
// has them, decimals where the text had them and where whole numbers cannot
// give a plane, since the game's tools read them.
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
    void WriteBrush(CQBrush* brush, COrvexDoc* doc) override;

protected:
    int GetFormatGameIndex() const override { return 2; }
    // Ordinary Quake 3 files carry contents, flags and value after a face
    // too; they are kept as read (the detail bit is among them).
    bool ReadsFaceNumbers() const override { return true; }
    bool SkipsUnheldBlocks() const override { return true; }
};

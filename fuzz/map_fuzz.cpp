// The map text importer of one game (ORVEX_FUZZ_GAME: 0 Quake, 1 Quake 2,
// 2 Quake 3) on arbitrary text, into a document bound to that game. The
// importer reads from a file, so each input is written to one first; what
// was read is exported again, as a compile would.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "editor/model/COrvexDoc.h"
#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"

#ifndef ORVEX_FUZZ_GAME
#error "ORVEX_FUZZ_GAME names the game: 0 Quake, 1 Quake 2, 2 Quake 3"
#endif

namespace {
std::unique_ptr<CQuakeMap> NewFormat()
{
    if (ORVEX_FUZZ_GAME == 1)
        return std::make_unique<CQuake2Map>();
    if (ORVEX_FUZZ_GAME == 2)
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHost& host = FuzzHost::Get();
    const std::string path = host.WriteFile("input.map", data, size);
    std::unique_ptr<COrvexDoc> doc = host.NewDoc(ORVEX_FUZZ_GAME);
    if (!doc)
        return 0;
    std::unique_ptr<CQuakeMap> format = NewFormat();
    if (format->Import(path.c_str(), doc.get()))
        format->Export((host.Folder() + "/output.map").c_str(), false, doc.get());
    return 0;
}

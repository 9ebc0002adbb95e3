// The leak-trace point file reader (Quake 2 and Quake 3 compilers write it
// beside the map) on arbitrary text, into a document bound to Quake 2.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "editor/model/COrvexDoc.h"
#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuakeGame.h"

namespace {
constexpr int kQuake2 = 1;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost& host = FuzzHost::Get();
    host.SetPointFilePath(kQuake2, host.Folder() + "/input.lin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHost& host = FuzzHost::Get();
    host.WriteFile("input.lin", data, size);
    std::unique_ptr<COrvexDoc> doc = host.NewDoc(kQuake2);
    if (!doc)
        return 0;
    CQuakeGame* game = host.Game(kQuake2);
    if (game->HasPointFile(doc.get()))
        game->LoadPointFile(doc.get());
    return 0;
}

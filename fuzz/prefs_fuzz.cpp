// The prefs file reader on arbitrary text, as "9:plugins.ini" is used: each
// game reads its settings from its own section and writes them back, and the
// whole file is saved again.
#include <cstddef>
#include <cstdint>

#include "foundation/OSPrefs.h"
#include "fuzz/FuzzHost.h"
#include "plugin/quake/CQuakeGame.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7fffffff)
        return 0;
    OSPrefsNode* root = OS_PrefsParse(reinterpret_cast<const char*>(data), unsigned(size));
    if (!root)
        return 0;
    FuzzHost& host = FuzzHost::Get();
    for (int i = 0; i < FuzzHost::kGameCount; ++i) {
        CQuakeGame* game = host.Game(i);
        OSPrefsSection* section = OS_PrefsFindSection(root, game->GetName());
        game->LoadSettings(section);
        game->SaveSettings(section);
    }
    OS_PrefsSave(root, "9:plugins.ini");
    OS_PrefsFree(root);
    return 0;
}

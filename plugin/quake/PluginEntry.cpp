// The plug-in's two plain exports, through which the host finds its root
// object. Only this file is compiled into the module itself.
#include <new>

#include "editor/sdk/CPlugin.h"
#include "plugin/quake/CQuakeBuildOptionsDialog.h"
#include "plugin/quake/CQuakeConfig.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeGames.h"
#include "plugin/quake/QuakeCompile.h"

extern "C" __attribute__((visibility("default"))) int PluginAPIVersion() { return kPluginAPIVersion; }

// Index 0 is the one root object; the host stops asking at the first null.
extern "C" __attribute__((visibility("default"))) CPlugin* PluginCreate(int index)
{
    if (index != 0)
        return nullptr;
    // The games' Configure runs the configuration dialog of this module.
    CQuakeGame::SetConfigDialogRunner(CQuakeConfig::Run);
    // Every compile of every game asks for its build options first.
    QuakeSetBuildOptionsRunner(CQuakeBuildOptionsDialog::Run);
    return new (std::nothrow) CQuakeGames();
}

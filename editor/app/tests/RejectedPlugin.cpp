// Libraries in the plug-in folder that the host must pass over: built once
// per way of being wrong (REJECT_NO_EXPORTS, REJECT_VERSION, REJECT_NO_ROOT).
#include "editor/sdk/CPlugin.h"

#if defined(REJECT_VERSION)
extern "C" __attribute__((visibility("default"))) int PluginAPIVersion() { return kPluginAPIVersion + 1; }
extern "C" __attribute__((visibility("default"))) CPlugin* PluginCreate(int) { return nullptr; }
#elif defined(REJECT_NO_ROOT)
extern "C" __attribute__((visibility("default"))) int PluginAPIVersion() { return kPluginAPIVersion; }
extern "C" __attribute__((visibility("default"))) CPlugin* PluginCreate(int) { return nullptr; }
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
#endif

// The plug-in's exported entry points. The root object and the games arrive
// with the plug-in interfaces; until then the plug-in offers nothing.
extern "C" int PluginAPIVersion() { return 1; }
extern "C" void* PluginCreate(int) { return nullptr; }

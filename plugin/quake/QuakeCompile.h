#pragma once
// What a game's compile calls on that may be replaced: the build-options
// dialog, the document's own tool choices, the Quake 2 WAL export and the
// Quake 3 archive extraction. The dialog installs itself here (none: the
// choices as they are); the others default to the document's data and the
// game's own export and extraction.
#include <string>
#include <vector>

#include "plugin/quake/CQuakeTool.h"

class COrvexDoc;
class CQuakeGame;

// Shows the build options on the compile's copy of the tools; true for OK.
using QuakeBuildOptionsRunner = bool (*)(std::vector<CQuakeTool>* tools, const char* gameName);
QuakeBuildOptionsRunner QuakeSetBuildOptionsRunner(QuakeBuildOptionsRunner runner);

// The document's tool choices, kept with the document (null: it has none).
using QuakeDocumentTools = std::vector<CQuakeTool>* (*)(COrvexDoc* doc);
QuakeDocumentTools QuakeSetDocumentTools(QuakeDocumentTools lookup);

// Writes the document's textures as WAL files into folder (native path).
using QuakeWalExporter = void (*)(CQuakeGame* game, const char* folder, COrvexDoc* doc);
QuakeWalExporter QuakeSetWalExporter(QuakeWalExporter exporter);

// Extracts the scripts and images the Quake 3 tools read from the archives.
using QuakePakExtractor = void (*)(CQuakeGame* game, COrvexDoc* doc);
QuakePakExtractor QuakeSetPakExtractor(QuakePakExtractor extractor);

// The private per-user folder that holds Quake 2 builds outside a quake2
// folder; empty when it cannot be made.
std::string QuakeBuildFolder();

// The game's own "colormap.pcx": from its baseq2/pics folder, else from the
// first of its archives that holds "pics/colormap.pcx"; false when neither has one.
bool QuakeFindColormap(CQuakeGame* game, std::string* bytes);

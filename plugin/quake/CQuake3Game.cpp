/*
 * Defines the Quake 3 game's tools and archives, and extracts what a map uses. ExtractPakFiles
 * walks the map's brushes in document order and extracts each shader script and stage image once
 * from the pk3 sources through ExtractFile. AddToShaderList then appends the scripts' names to the
 * game's shader list. ListedNames parses that list so only missing names are appended, and the
 * list is rewritten through OS_ReplaceFile after a read-only check.
 */
#include "plugin/quake/CQuake3Game.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "foundation/CPromptService.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/ReplaceFile.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuake3Pak.h"
#include "plugin/quake/CQuake3ShaderTex.h"
#include "plugin/quake/CQuake3UserData.h"
#include "plugin/quake/QuakeDocumentOrder.h"
#include "plugin/quake/QuakeSafeFiles.h"
#include "plugin/quake/QuakeText.h"

CQuake3Game::~CQuake3Game() = default;

std::vector<const char*> CQuake3Game::GetToolNames() { return {"QBsp", "QVis", "QRad", "Bots"}; }

const char* CQuake3Game::DefaultCommandLine(const char* toolName)
{
    // A null tool name is treated as empty, and any name not listed here, QBsp among them, gets an
    // empty command line.
    const CString name = toolName ? toolName : "";
    if (name == "QVis")
        return "-vis";
    if (name == "QRad")
        return "-light";
    if (name == "Bots")
        return "-bsp2aas";
    return "";
}

const char* CQuake3Game::GetPakExtension(int index) { return index == 0 ? "pk3" : nullptr; }

CTextureFactory* CQuake3Game::NewPakFile() { return new CQuake3Pak(); }

CQuakeMap* CQuake3Game::NewMapFormat() { return new CQuake3Map(); }


CQuakeUserData* CQuake3Game::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuake3UserData(tools); }

bool CQuake3Game::ExtractFile(COrvexDoc* doc, const char* dir, const char* name)
{
    // The first source that extracts the name ends the search, so an earlier archive wins over a
    // later one.
    for (CTextureFactory* source : GetSources())
        if (auto* pk3 = dynamic_cast<CQuake3Pak*>(source))
            if (pk3->ExtractFile(doc, dir, name))
                return true;
    return false;
}

namespace {
// The names a shader list holds, one a line; blanks and a carriage return
// around a name do not count.
std::set<std::string> ListedNames(const std::string& text)
{
    std::set<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        // A last line with no newline ends at the text's end; at then passes the size and the loop
        // stops.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        size_t first = at, last = end;
        while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r'))
            ++first;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
            --last;
        // Example: " a.shader\r\n\nb" gives {"a.shader", "b"}, and the blank line adds nothing.
        if (last > first)
            names.insert(text.substr(first, last - first));
        at = end + 1;
    }
    return names;
}

// The game's "scripts/shaderlist.txt" names every script the game loads, the
// map's and all others: the names the map needs are added at its end when
// missing, and nothing else in it changes. A list that cannot be read is not
// rewritten.
void AddToShaderList(COrvexDoc* doc, const std::string& path, const std::vector<std::string>& needed)
{
    std::string text;
    // A missing list is not an error: text stays empty and the list is created from the needed
    // names alone.
    if (QuakePathExists(path)) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        bool read = in != nullptr;
        char chunk[4096];
        while (read) {
            const size_t n = std::fread(chunk, 1, sizeof chunk, in);
            text.append(chunk, n);
            // A short read ends the loop, and ferror then tells the end of the file from a read
            // error.
            if (n < sizeof chunk) {
                read = !std::ferror(in);
                break;
            }
        }
        if (in)
            std::fclose(in);
        if (!read) {
            doc->WriteToCompileWindow(CStringFormat("Unable to read %s: the map's scripts are not added to it.\n",
                                                    path.c_str()));
            return;
        }
    }
    const std::set<std::string> listed = ListedNames(text);
    std::string added;
    for (const std::string& name : needed)
        if (!listed.count(name))
            added += name + "\n";
    // When every needed name is already listed, the file is not touched.
    if (added.empty())
        return;
    if (!text.empty() && text.back() != '\n')
        text += text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    text += added;
    // A replace renames over the file, which its permissions would not stop.
    if (OS_IsReadOnlyFile(path.c_str())) {
        const CString message =
            CStringFormat("'%s' is read only: the map's scripts are not added to it.\n", path.c_str());
        OS_Prompt("Error", message.c_str(), PromptButtons::Ok, PromptIcon::Warning);
        doc->WriteToCompileWindow("%s", message.c_str());
        return;
    }
    std::string why;
    if (!OS_ReplaceFile(path.c_str(), text.data(), text.size(), &why))
        doc->WriteToCompileWindow(CStringFormat("%s\n", why.c_str()));
}
}  // namespace

void CQuake3Game::ExtractPakFiles(COrvexDoc* doc)
{
    if (!doc)
        return;
    // Without a game folder the files would go to the root of the disk.
    if (GetGameDir().IsEmpty()) {
        doc->WriteToCompileWindow("No Quake 3 folder is set: the map's scripts and images are not extracted.\n");
        return;
    }
    // Building the texture list opens the pk3 archives before any file is extracted from them.
    GetTextureList();
    const std::string base = std::string(GetGameDir().c_str()) + "/baseq3";
    doc->WriteToCompileWindow("***************************\nExtracting PAK files\n***************************\n");
    doc->WriteToCompileWindow(CStringFormat("export dir: %s/baseq3\n", GetGameDir().c_str()));
    const std::string scripts = base + "/scripts";
    // The scripts folder is made before the shader list inside it is written.
    OS_MakeDirectory(scripts.c_str());
    std::vector<std::string> scriptNames;
    std::set<std::string> scriptsDone, imagesDone;
    // In the map's own order: the shader list names the scripts as they come.
    for (CMapObject* o : QuakeObjectsInDocumentOrder(doc)) {
        CQBrush* brush = dynamic_cast<CQBrush*>(o);
        for (int f = 0; brush && f < brush->m_faceCount; ++f) {
            auto* shader = dynamic_cast<CQuake3ShaderTex*>(brush->m_faces[size_t(f)].m_shader);
            Q3ShaderRecord* record = shader ? shader->GetRecord() : nullptr;
            if (!record)
                continue;
            // A plain record adds no script, though its stage images are still extracted. Scripts
            // are deduplicated by scriptName, extracted from scriptPath and listed in the order of
            // first use.
            if (!record->plain && scriptsDone.insert(record->scriptName.str()).second) {
                scriptNames.push_back(record->scriptName.str());
                ExtractFile(doc, base.c_str(), record->scriptPath);
            }
            // Each stage image is extracted once across the whole map.
            for (const CString& stage : record->stageImages)
                if (imagesDone.insert(stage.str()).second)
                    ExtractFile(doc, base.c_str(), stage);
        }
    }
    // Only the scripts this map uses are passed; the rest of the list stays as it is.
    AddToShaderList(doc, scripts + "/shaderlist.txt", scriptNames);
}

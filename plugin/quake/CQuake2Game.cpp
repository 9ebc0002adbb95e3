#include "plugin/quake/CQuake2Game.h"

#include <set>
#include <string>

#include "editor/model/COrvexDoc.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake2Pak.h"
#include "plugin/quake/CQuake2Tex.h"
#include "plugin/quake/CQuake2UserData.h"
#include "plugin/quake/QuakeDocumentOrder.h"
#include "plugin/quake/QuakeSafeFiles.h"
#include "plugin/quake/QuakeText.h"

CQuake2Game::~CQuake2Game() = default;

std::vector<const char*> CQuake2Game::GetToolNames() { return {"QBsp", "QVis", "QRad"}; }

const char* CQuake2Game::GetPakExtension(int index) { return index == 0 ? "pak" : nullptr; }

CTextureFactory* CQuake2Game::NewPakFile() { return new CQuake2Pak(); }

CQuakeMap* CQuake2Game::NewMapFormat() { return new CQuake2Map(); }


CQuakeUserData* CQuake2Game::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuake2UserData(tools); }

bool CQuake2Game::WalBytesOf(const CString& name, CShader* shader, std::vector<unsigned char>* bytes)
{
    // The file the name gives, as the tools find it; the archives in their
    // order, as the list takes the first of a name.
    for (CTextureFactory* source : GetSources())
        if (CQuake2Pak* pak = dynamic_cast<CQuake2Pak*>(source))
            if (pak->ReadWalFile(name, bytes))
                return true;
    // A name without its folder finds the texture of that last name the
    // face shows (not the one a hint or clip face shows in its place).
    auto* texture = dynamic_cast<CQuake2Tex*>(shader);
    if (texture && CQuake2Tex::LastComponent(CString(texture->GetName())) == CQuake2Tex::LastComponent(name)) {
        CMemFile raw;
        if (texture->WriteRaw(&raw)) {
            bytes->assign(raw.Data().begin(), raw.Data().end());
            return true;
        }
    }
    return false;
}

void CQuake2Game::ExportWals(const char* dir, COrvexDoc* doc)
{
    if (!dir || !doc)
        return;
    doc->WriteToCompileWindow("***************************\nExporting WAL files\n***************************\n");
    doc->WriteToCompileWindow(CStringFormat("export dir: %s\n", dir));
    // The archives are open once the list is built.
    GetTextureList();
    std::set<std::string> handled;
    // Each file goes where the compiler looks for it: under the name the
    // exported map gives the face (lower-cased, as it writes it), and every
    // later frame of an animation under the name the frame before names.
    auto write = [&](CString name, CShader* shader) {
        while (!name.IsEmpty() && handled.insert(name.str()).second) {
            std::vector<unsigned char> bytes;
            if (!WalBytesOf(name, shader, &bytes)) {
                doc->WriteToCompileWindow(CStringFormat("(not found) %s\n", name.c_str()));
                return;
            }
            std::string target;
            // A name from a map or an archive never leaves the export folder.
            if (!QuakeSafeTarget(dir, name.str() + ".wal", &target))
                doc->WriteToCompileWindow(CStringFormat("(failed) %s\n", name.c_str()));
            else if (QuakePathExists(target))
                doc->WriteToCompileWindow(CStringFormat("(exists, skipping) %s\n", name.c_str()));
            else if (QuakeWriteNewFile(target, bytes))
                doc->WriteToCompileWindow(CStringFormat("%s\n", name.c_str()));
            else
                doc->WriteToCompileWindow(CStringFormat("(failed) %s\n", name.c_str()));
            name = CQuake2Pak::NextFrameName(bytes);
            shader = nullptr;
        }
    };
    // In the map's own order, so the lines come the same whatever is selected.
    for (CMapObject* o : QuakeObjectsInDocumentOrder(doc))
        if (CQBrush* brush = dynamic_cast<CQBrush*>(o))
            for (int f = 0; f < brush->m_faceCount; ++f) {
                const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
                CString name = face.m_textureName;
                name.MakeLower();
                write(name, face.m_shader);
            }
}

#pragma once
// The WAD2 file that a Quake compile export writes next to the map, holding
// the stored miptex of every Quake texture the map's faces use, so that the
// compile tools find them. The map exporter walks the faces and hands each
// one here; the lumps are the sources' bytes copied unchanged.
#include "foundation/CFile.h"
#include "foundation/CString.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class CShader;

class CQuakeWadExport {
public:
    // Receives the lines meant for the document's compile window.
    using CompileWindow = std::function<void(const char* text)>;

    // The stored miptex of a texture name (lower case) from the game's
    // archives, later animation frames included; false when none holds it.
    using StoredTextures = std::function<bool(const CString& name, std::vector<unsigned char>* bytes)>;

    explicit CQuakeWadExport(CompileWindow compileWindow);
    // Where names no face's texture gives are found: a later frame a face
    // names, and every frame of an animation a face shows.
    void SetStoredTextures(StoredTextures stored) { m_stored = std::move(stored); }

    // The map path with its extension replaced by "wad".
    static CString WadPathForMap(const char* mapPath);

    // Starts the WAD in memory with its placeholder header; false (with
    // "error opening wad file!") when the file could not be made there, and
    // (with a box) when the file there is read only.
    bool Begin(const char* mapPath);
    // One face: its texture name and shader. A name is handled once; a
    // Quake texture, or the stored miptex of the name, gives a lump named
    // with the first 16 characters. A name of an animation ("+0button",
    // "+1button", "+abutton") brings every frame "+0".."+9" and "+a".."+j"
    // the stored textures hold, as the compilers look for them all.
    void AddFace(const char* textureName, CShader* shader);
    // Writes the directory and the header, then saves the whole WAD in
    // place of the old one (OS_ReplaceFile), which stays whole on failure;
    // forgets the names. False when anything could not be written.
    bool Finish();

    const CString& GetWadPath() const { return m_wadPath; }
    int GetLumpCount() const { return int(m_lumps.size()); }

private:
    struct Lump {
        uint32_t position;
        uint32_t size;
        CString name;
    };

    // Writes one lump of the name from the shader, else from the stored
    // textures, unless the name was handled.
    void AddLump(const CString& name, CShader* shader);

    CompileWindow m_compileWindow;
    StoredTextures m_stored;
    CString m_wadPath;
    CMemFile m_file;
    bool m_open = false;
    std::set<std::string> m_seenNames;
    std::vector<Lump> m_lumps;
    bool m_writeFailed = false;
};

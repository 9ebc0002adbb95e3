#pragma once
// The Quake 3 texture source over one pk3 (zip) archive: its images (TGA and
// JPEG under "textures/"), its shader scripts, parsed when it is opened, and
// every entry by lower-cased name for extraction. Resolve binds each shader
// to its editor image across all the game's pk3 files and adds a plain
// shader for every image no script names.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "plugin/quake/CPakFile.h"
#include "plugin/quake/CQuake3PakBase.h"
#include "plugin/quake/CQuake3Tex.h"
#include "plugin/quake/Q3ShaderRecord.h"

class COrvexDoc;

class CQuake3Pak : public CPakFile, public CQuake3PakBase {
public:
    // An image of the archive; its index is its place among the images.
    class CQuake3PakTex : public CQuake3Tex {
    public:
        CQuake3PakTex(CQuake3Pak* source, int index, const CString& key);
        // The entry's uncompressed size.
        int GetEntrySize();
    };

    // A whole entry larger than this is not read.
    static constexpr uint64_t kMaxEntryBytes = 64u << 20;
    // The part of an image its size is first read from.
    static constexpr size_t kSizeProbeBytes = 16384;

    CQuake3Pak();
    ~CQuake3Pak() override;
    CQuake3Pak(const CQuake3Pak&) = delete;
    CQuake3Pak& operator=(const CQuake3Pak&) = delete;

    bool Open(const char* path) override;
    bool Resolve(const std::vector<CTextureFactory*>& sources) override;
    int GetCount() override { return int(m_list.size()); }
    CShader* NewTexture(int i) override;
    // Image i's whole data; null when it cannot be read.
    CTexFile* OpenEntry(int i) override;
    int GetEntrySize(int i) override;
    void CloseEntry(CTexFile* reader) override;
    bool ReadInfo(CTexture* texture, int i, int* width, int* height, int* bytesPerTexel) override;
    bool ReadPixels(CTexture* texture, int i, unsigned char** pixels, int* width, int* height,
                    int* bytesPerTexel) override;
    void FreePixels(CTexture* texture, unsigned char* pixels) override;

    // The image texture of exactly this (lower-case) name, or null.
    virtual CShader* FindTexture(const char* name);
    // Whether a shader of exactly this name was read (dropped ones too).
    virtual bool HasShader(const char* name);
    // Extracts the entry name into dir (native path); false when this
    // archive does not hold it.
    virtual bool ExtractFile(COrvexDoc* doc, const char* dir, const char* name);

    const std::vector<Q3ShaderRecord*>& GetShaderList() const { return m_list; }
    int GetImageCount() const { return int(m_images.size()); }
    // The whole entry of that (lower-cased) key; false when there is none or
    // it cannot be read whole.
    bool ReadEntry(const std::string& key, std::vector<unsigned char>* bytes);

    // The shaders of one script, as the editor reads them.
    struct ParsedShader {
        CString name;
        CString editorImage;
        std::vector<CString> stageImages;
    };
    static std::vector<ParsedShader> ParseShaderScript(const char* text, size_t length);
    // The name without its first 9 characters and, when its fourth-last
    // character is '.', without its last 4.
    static CString StrippedName(const CString& name);

private:
    struct EntryPosition {
        uint64_t directoryOffset;
        uint64_t fileNumber;
        uint64_t size;
    };

    // The whole entry, or only its first limit bytes when it is longer.
    bool ReadAt(const EntryPosition& at, std::vector<unsigned char>* bytes, uint64_t limit = UINT64_MAX);
    void AddScript(const CString& storedName, const std::vector<unsigned char>& text);
    Q3ShaderRecord* AddRecord(std::unique_ptr<Q3ShaderRecord> record);

    void* m_zip = nullptr;
    std::map<std::string, EntryPosition> m_entries;
    std::map<std::string, CQuake3PakTex*> m_imageMap;
    std::vector<std::unique_ptr<CQuake3PakTex>> m_images;
    std::vector<std::string> m_imageKeys;
    std::map<std::string, std::unique_ptr<Q3ShaderRecord>> m_shaders;
    std::vector<Q3ShaderRecord*> m_list;
};

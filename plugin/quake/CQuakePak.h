#pragma once
// The Quake texture source: a PACK archive, whose textures are the miptex
// lumps of the ".bsp" maps inside it, or a WAD2 texture file. Listing reads
// only directories and miptex headers; a texture's pixels are read from its
// own lump when it is decoded.
#include "plugin/quake/CPakFile.h"
#include "plugin/quake/CQuakePakBase.h"
#include "plugin/quake/CTexFile.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class CQuakePak : public CPakFile, public CQuakePakBase {
public:
    // Reads the archive file inside one entry's bytes. Positions are archive
    // positions; the reader ends at the entry's end and never starts before it,
    // so a texture's reader can only read its own lump.
    class CTexFileAdapter : public CTexFile {
    public:
        explicit CTexFileAdapter(CFile* file) : m_file(file) {}
        void SetWindow(uint64_t first, uint64_t end);
        uint64_t Seek(int64_t offset, int origin) override;
        unsigned Read(void* buffer, unsigned count) override;
        uint64_t GetLength() override { return m_end; }
        uint64_t GetPosition() override { return m_file->GetPosition(); }

    private:
        CFile* m_file;
        uint64_t m_first = 0;
        uint64_t m_end = 0;
    };

    struct Entry {
        CString name;
        CString displayName;
        int position = 0; // of the stored miptex in the archive
        int size = 0;     // bytes of the stored miptex
    };

    // A PACK directory record.
    struct PackItem {
        CString name;
        int32_t position = 0;
        int32_t length = 0;
    };

    // Far above any game's archive; a directory that lists more is damaged
    // or built to exhaust memory.
    static constexpr int kMaxTextures = 65536;

    CQuakePak();
    ~CQuakePak() override = default;
    CQuakePak(const CQuakePak&) = delete;
    CQuakePak& operator=(const CQuakePak&) = delete;

    bool Open(const char* path) override;
    bool Resolve(const std::vector<CTextureFactory*>&) override { return true; }
    int GetCount() override { return int(m_entries.size()); }
    CShader* NewTexture(int i) override;
    CTexFile* OpenEntry(int i) override;
    int GetEntrySize(int i) override;
    void CloseEntry(CTexFile*) override {}
    virtual void SeekEntry(int i);

    bool IsWad() const { return m_wad; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const Entry* GetEntry(int i) const;
    // The stored miptex of a name (lower case), listed or a later frame of
    // an animation ("+1button", "+abutton"), which the list leaves out but
    // a compile's WAD needs; false when the archive holds none.
    bool ReadStoredMiptex(const CString& name, std::vector<unsigned char>* bytes);

    // The size and pixel readers of Quake miptex textures (palette 1005).
    static bool ReadMiptexSize(CTexFile* reader, int* width, int* height, int* bytesPerTexel);
    static bool ReadMiptexPixels(CTexFile* reader, unsigned char** pixels, int* width, int* height,
                                 int* bytesPerTexel);
    static void FreeMiptexPixels(unsigned char* pixels);

protected:
    // Reads the 12-byte header's identifier into ident (4 bytes); false on a short read.
    bool ReadIdentifier(char ident[4]);
    // Reads the PACK directory after the identifier; false (with a reason)
    // when it lies. With wanted, only the entries whose name contains it are
    // kept and checked: the others are never read, so damage there is no fault.
    bool ReadPackDirectory(std::vector<PackItem>* items, CString* reason, const char* wanted = nullptr);
    // Appends a texture unless it is a later animation frame (kept apart,
    // for ReadStoredMiptex) or the archive is full; the name is lower-cased.
    void AddEntry(const CString& rawName, int64_t position, int64_t size);
    // True (with one console line per open) once kMaxTextures are listed.
    bool IsFull();
    void ReportSkippedTexture(const CString& name, const char* reason);
    bool Fail(const char* reason);
    // Reads the bytes of the entry of lists named name (any letter case);
    // false when none has the name or it cannot be read.
    bool ReadNamedEntry(std::initializer_list<const std::vector<Entry>*> lists, const CString& name,
                        std::vector<unsigned char>* bytes);

    bool m_wad = false;
    bool m_fullReported = false;
    std::vector<Entry> m_entries;
    // Later animation frames, which are not listed.
    std::vector<Entry> m_frames;
    CTexFileAdapter m_reader;

private:
    bool OpenWad(CString* reason);
    bool OpenPack(CString* reason);
    bool ReadBspTextures(const PackItem& bsp, CString* reason);
};

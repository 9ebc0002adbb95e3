/*
 * Reads Quake texture archives, either WAD2 files or PACK files whose ".bsp" maps carry texture
 * lumps, into a list of miptex entries (lower-cased name, archive position, size) and decodes an
 * entry's first mip level to RGB. Open resets all state, reads the four-byte identifier and hands
 * the rest of the header to OpenWad or OpenPack, both of which add entries through AddEntry. Any
 * failure goes through Fail, which empties both lists and closes the file. Entries are read
 * through one windowed adapter over the archive file: SeekEntry, OpenEntry and ReadNamedEntry move
 * its window, and the miptex readers installed in the constructor read through it.
 */
#include "plugin/quake/CQuakePak.h"

#include "editor/sdk/SysServices.h"
#include "plugin/quake/CQuakeTex.h"
#include "plugin/quake/ImageDecoding.h"
#include "plugin/quake/QuakeResources.h"

#include <climits>
#include <cstring>
#include <set>
#include <utility>

namespace {

// Record sizes derived from the offsets read below: a PACK item is a 56-byte name, a position and
// a length; a WAD item has position at 0, disk size at 4, type at 12 and a 16-byte name at 16; a
// miptex header is a 16-byte name, width, height and four level offsets.
constexpr int64_t kPackItemBytes = 64;
constexpr int64_t kWadItemBytes = 32;
constexpr int64_t kMiptexHeaderBytes = 40;

int32_t Le32(const unsigned char* p)
{
    // Built byte by byte, so the result does not depend on the host's byte order; going through
    // uint32_t makes FF FF FF FF come out as -1 and 10 00 00 00 as 16.
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// A fixed-size name field, NUL-padded; a full field has no terminator.
CString FieldName(const unsigned char* p, int size)
{
    int n = 0;
    while (n < size && p[n])
        ++n;
    return CString(reinterpret_cast<const char*>(p), n);
}

bool InFile(int64_t position, int64_t length, int64_t fileLength)
{
    // Written as a subtraction so that position + length cannot overflow: position 100, length 50
    // in a 120-byte file gives 50 <= 20, which is false.
    return position >= 0 && length >= 0 && position <= fileLength && length <= fileLength - position;
}

struct MiptexHeader {
    CString name;
    int32_t width, height;
    int32_t offsets[4];
};

void ParseMiptexHeader(const unsigned char* p, MiptexHeader* h)
{
    h->name = FieldName(p, 16);
    h->width = Le32(p + 16);
    h->height = Le32(p + 20);
    for (int i = 0; i < 4; ++i)
        h->offsets[i] = Le32(p + 24 + 4 * i);
}

// Reads the header at the reader's position and checks that level 0 lies in
// what is left of the entry, so a size that can be read can also be decoded.
bool ReadCheckedMiptexHeader(CTexFile* reader, MiptexHeader* h)
{
    // Taken before the header is read because the level offsets count from the header's start: a
    // 64x64 texture with offsets[0] = 40 in a 1000-byte entry needs 4096 texels but has 960 bytes
    // left, so it is refused.
    uint64_t left = reader->Remaining();
    unsigned char raw[kMiptexHeaderBytes];
    if (!reader->ReadExact(raw, sizeof raw))
        return false;
    ParseMiptexHeader(raw, h);
    // An offsets[0] below 40 would place level 0 inside the header itself.
    if (h->width <= 0 || h->height <= 0 || h->offsets[0] < kMiptexHeaderBytes)
        return false;
    uint64_t texels = uint64_t(h->width) * uint64_t(h->height);
    return uint64_t(h->offsets[0]) <= left && texels <= left - uint64_t(h->offsets[0]);
}

} // namespace

void CQuakePak::CTexFileAdapter::SetWindow(uint64_t first, uint64_t end)
{
    m_first = first;
    m_end = end;
    // Reads are then limited to [first, end) and start at first.
    m_file->Seek(first);
}

uint64_t CQuakePak::CTexFileAdapter::Seek(int64_t offset, int origin)
{
    // Positions are archive positions, from the beginning too.
    int64_t base = origin == current ? int64_t(GetPosition()) : origin == end ? int64_t(m_end) : 0;
    // The clamp compares offset with lo - base and hi - base rather than forming base + offset
    // first. With a window of 1000..2000 and the position at 1020, Seek(-50, current) gives -50 <
    // -20 and lands on 1000.
    int64_t lo = int64_t(m_first), hi = int64_t(m_end);
    int64_t target = offset < lo - base ? lo : offset > hi - base ? hi : base + offset;
    m_file->Seek(uint64_t(target));
    return uint64_t(target);
}

unsigned CQuakePak::CTexFileAdapter::Read(void* buffer, unsigned count)
{
    uint64_t pos = GetPosition();
    uint64_t left = pos < m_end ? m_end - pos : 0;
    // A count past the window's end is cut to what is left, and reads at or beyond the end return
    // 0.
    return m_file->Read(buffer, count < left ? count : unsigned(left));
}

CQuakePak::CQuakePak() : m_reader(&m_file)
{
    // The miptex size, pixel and free functions are passed to InstallReaders here, so every
    // texture read from this archive goes through them.
    InstallReaders(ReadMiptexSize, ReadMiptexPixels, FreeMiptexPixels);
}

const CQuakePak::Entry* CQuakePak::GetEntry(int i) const
{
    return i >= 0 && i < int(m_entries.size()) ? &m_entries[size_t(i)] : nullptr;
}

bool CQuakePak::ReadStoredMiptex(const CString& name, std::vector<unsigned char>* bytes)
{
    // Offered entries are searched before later animation frames, so a name present in both lists
    // resolves to the offered one.
    return ReadNamedEntry({&m_entries, &m_frames}, name, bytes);
}

bool CQuakePak::ReadNamedEntry(std::initializer_list<const std::vector<Entry>*> lists, const CString& name,
                               std::vector<unsigned char>* bytes)
{
    CString wanted = name;
    // Stored names are lower-cased by AddEntry, so the lookup lowers the wanted name to match
    // regardless of case. The first entry with that name decides the result: a closed file or an
    // empty entry returns false without looking further.
    wanted.MakeLower();
    for (const std::vector<Entry>* list : lists)
        for (const Entry& e : *list) {
            if (e.name != wanted)
                continue;
            if (!m_file.IsOpen() || e.size <= 0)
                return false;
            bytes->assign(size_t(e.size), 0);
            // The window keeps the read inside the entry, so a short entry makes ReadExact fail
            // instead of reading into the next one.
            m_reader.SetWindow(uint64_t(e.position), uint64_t(e.position) + uint64_t(e.size));
            return m_reader.ReadExact(bytes->data(), unsigned(e.size));
        }
    return false;
}

CShader* CQuakePak::NewTexture(int i)
{
    const Entry* e = GetEntry(i);
    return e ? new CQuakeTex(this, i, e->name, e->displayName) : nullptr;
}

void CQuakePak::SeekEntry(int i)
{
    if (const Entry* e = GetEntry(i))
        m_reader.SetWindow(uint64_t(e->position), uint64_t(e->position) + uint64_t(e->size));
}

CTexFile* CQuakePak::OpenEntry(int i)
{
    if (!GetEntry(i) || !m_file.IsOpen())
        return nullptr;
    SeekEntry(i);
    // One adapter serves every entry: opening another entry re-windows the pointer returned here,
    // so an earlier caller then reads the new entry.
    return &m_reader;
}

int CQuakePak::GetEntrySize(int i)
{
    const Entry* e = GetEntry(i);
    return e ? e->size : 0;
}

bool CQuakePak::Fail(const char* reason)
{
    // Returns false so that every caller can return its result directly.
    Sys_printf("Texture archive '%s' is not used: %s.\n", m_path.c_str(), reason);
    m_entries.clear();
    m_frames.clear();
    m_file.Close();
    return false;
}

void CQuakePak::ReportSkippedTexture(const CString& name, const char* reason)
{
    Sys_printf("Texture '%s' in '%s' is skipped: %s.\n", name.c_str(), m_path.c_str(), reason);
}

bool CQuakePak::Open(const char* path)
{
    // Cleared before opening, so that a failed reopen leaves nothing from the previous archive and
    // the "full" message can print again.
    m_entries.clear();
    m_frames.clear();
    m_wad = false;
    m_fullReported = false;
    if (!CPakFile::Open(path))
        return Fail("it cannot be opened");
    char ident[4];
    if (!ReadIdentifier(ident))
        return Fail("its header cannot be read");
    CString reason;
    bool ok;
    if (std::memcmp(ident, "WAD2", 4) == 0) {
        m_wad = true;
        ok = OpenWad(&reason);
    } else if (std::memcmp(ident, "PACK", 4) == 0) {
        ok = OpenPack(&reason);
    } else {
        return Fail("it is neither a PACK nor a WAD2 file");
    }
    return ok ? true : Fail(reason.c_str());
}

bool CQuakePak::ReadIdentifier(char ident[4])
{
    // This leaves the file at position 4, where OpenWad and OpenPack read their 8-byte headers
    // next without seeking.
    return m_file.Seek(0) && m_file.ReadExact(ident, 4);
}

bool CQuakePak::IsFull()
{
    // Only offered entries count toward the limit; later frames have their own cap in AddEntry,
    // which skips them without a message.
    if (int(m_entries.size()) < kMaxTextures)
        return false;
    if (!m_fullReported)
        Sys_printf("Texture archive '%s' lists more than %d textures; the rest are not used.\n", m_path.c_str(),
                   kMaxTextures);
    m_fullReported = true;
    return true;
}

void CQuakePak::AddEntry(const CString& rawName, int64_t position, int64_t size)
{
    if (IsFull())
        return;
    // Later frames of an animated texture are not offered; the first (+0) is.
    const bool laterFrame =
        rawName.GetLength() >= 1 && rawName[0] == '+' && (rawName.GetLength() < 2 || rawName[1] != '0');
    if (laterFrame && m_frames.size() >= size_t(kMaxTextures))
        return;
    // Entries keep 32-bit positions, as the formats do.
    if (position < 0 || size < 0 || position > INT_MAX - size) {
        ReportSkippedTexture(rawName, "it lies beyond the first 2 GiB of the archive");
        return;
    }
    Entry e;
    e.name = rawName;
    e.name.MakeLower();
    // The display name is the lower-cased name too.
    e.displayName = e.name;
    e.position = int(position);
    e.size = int(size);
    // A later frame is kept for the compile's WAD, which needs every frame
    // of an animation a face shows.
    (laterFrame ? m_frames : m_entries).push_back(std::move(e));
}

bool CQuakePak::OpenWad(CString* reason)
{
    const int64_t fileLength = int64_t(m_file.GetLength());
    unsigned char header[8];
    if (!m_file.ReadExact(header, sizeof header)) {
        *reason = "its header is cut short";
        return false;
    }
    // After "WAD2", the header holds the lump count and the directory offset. The UINT_MAX bound
    // is there because ReadExact takes an unsigned count. Since count comes from 32 bits, count *
    // 32 cannot overflow int64.
    const int64_t count = Le32(header), directory = Le32(header + 4);
    if (count < 0 || count * kWadItemBytes > UINT_MAX || !InFile(directory, count * kWadItemBytes, fileLength)) {
        *reason = "its directory lies outside the file";
        return false;
    }
    std::vector<unsigned char> items(size_t(count * kWadItemBytes));
    if (!m_file.Seek(uint64_t(directory)) || !m_file.ReadExact(items.data(), unsigned(items.size()))) {
        *reason = "its directory is cut short";
        return false;
    }
    for (int64_t i = 0; i < count && !IsFull(); ++i) {
        const unsigned char* item = items.data() + i * kWadItemBytes;
        const int64_t position = Le32(item), diskSize = Le32(item + 4);
        const char type = char(item[12]);
        const CString name = FieldName(item + 16, 16);
        // Only 'D' lumps become entries; lumps of any other type are skipped without a message.
        if (type != 'D')
            continue;
        // A lump smaller than 40 bytes cannot hold a miptex header, so it is reported as a skipped
        // texture.
        if (diskSize < kMiptexHeaderBytes || !InFile(position, diskSize, fileLength))
            ReportSkippedTexture(name, "its lump lies outside the file");
        else
            AddEntry(name, position, diskSize);
    }
    return true;
}

bool CQuakePak::ReadPackDirectory(std::vector<PackItem>* out, CString* reason, const char* wanted)
{
    const int64_t fileLength = int64_t(m_file.GetLength());
    unsigned char header[8];
    if (!m_file.ReadExact(header, sizeof header)) {
        *reason = "its header is cut short";
        return false;
    }
    // In a PACK header the directory offset comes first and its byte length second. Any trailing
    // part of a 64-byte record is ignored by the division.
    const int64_t directory = Le32(header), length = Le32(header + 4);
    if (!InFile(directory, length, fileLength)) {
        *reason = "its directory lies outside the file";
        return false;
    }
    const int64_t count = length / kPackItemBytes;
    std::vector<unsigned char> items(size_t(count * kPackItemBytes));
    if (!m_file.Seek(uint64_t(directory)) || !m_file.ReadExact(items.data(), unsigned(items.size()))) {
        *reason = "its directory is cut short";
        return false;
    }
    out->clear();
    out->reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const unsigned char* item = items.data() + i * kPackItemBytes;
        PackItem p;
        p.name = FieldName(item, 56);
        p.position = Le32(item + 56);
        p.length = Le32(item + 60);
        // The filter matches the text anywhere in the name. Only items that pass it are checked
        // against the file, and a single bad item fails the whole archive.
        if (wanted && p.name.Find(wanted) < 0)
            continue;
        if (!InFile(p.position, p.length, fileLength)) {
            *reason = CStringFormat("its entry '%s' lies outside the file", p.name.c_str());
            return false;
        }
        out->push_back(std::move(p));
    }
    return true;
}

bool CQuakePak::OpenPack(CString* reason)
{
    std::vector<PackItem> items;
    if (!ReadPackDirectory(&items, reason, ".bsp"))
        return false;
    // Directory entries naming the same bytes are read once.
    std::set<std::pair<int32_t, int32_t>> read;
    for (const PackItem& item : items) {
        if (IsFull())
            break;
        if (!read.insert({item.position, item.length}).second)
            continue;
        // An error in any one map fails the whole archive, because Open then calls Fail, which
        // drops all entries added so far.
        if (!ReadBspTextures(item, reason))
            return false;
    }
    return true;
}

// The texture lump of one map: its count, its offset table and the miptex
// headers it points to, each checked against the lump before it is read.
bool CQuakePak::ReadBspTextures(const PackItem& bsp, CString* reason)
{
    const char* bspName = bsp.name.c_str();
    unsigned char lumpInfo[8];
    // The 8-byte lump record read here starts at byte 20 of the map, so a map shorter than 28
    // bytes cannot hold it. The lump offset is relative to the map's start.
    if (bsp.length < 28 || !m_file.Seek(uint64_t(bsp.position) + 20) || !m_file.ReadExact(lumpInfo, 8)) {
        *reason = CStringFormat("the map '%s' is cut short", bspName);
        return false;
    }
    const int64_t lumpOffset = Le32(lumpInfo), lumpLength = Le32(lumpInfo + 4);
    if (lumpLength == 0)
        return true; // a map without textures
    // A lump shorter than 4 bytes cannot hold its own count.
    if (!InFile(lumpOffset, lumpLength, bsp.length) || lumpLength < 4) {
        *reason = CStringFormat("the texture lump of '%s' lies outside the map", bspName);
        return false;
    }
    const int64_t lump = int64_t(bsp.position) + lumpOffset;
    int32_t count32;
    unsigned char countBytes[4];
    if (!m_file.Seek(uint64_t(lump)) || !m_file.ReadExact(countBytes, 4)) {
        *reason = CStringFormat("the texture lump of '%s' is cut short", bspName);
        return false;
    }
    count32 = Le32(countBytes);
    const int64_t count = count32;
    // The table holds one 4-byte offset per texture after the count: a count of 3 gives tableEnd
    // 16. Because the count comes from 32 bits, this cannot overflow.
    const int64_t tableEnd = 4 + 4 * count;
    if (count < 0 || tableEnd > lumpLength) {
        *reason = CStringFormat("the texture count of '%s' does not fit its lump", bspName);
        return false;
    }
    std::vector<unsigned char> table(size_t(4 * count));
    if (count > 0 && !m_file.ReadExact(table.data(), unsigned(table.size()))) {
        *reason = CStringFormat("the texture lump of '%s' is cut short", bspName);
        return false;
    }
    for (int64_t i = 0; i < count && !IsFull(); ++i) {
        const int64_t offset = Le32(table.data() + 4 * i);
        // Offsets into the count or the table mark missing textures (-1).
        if (offset < tableEnd)
            continue;
        // The whole 40-byte header must fit inside the lump, i.e. offset + 40 <= lumpLength.
        if (offset > lumpLength - kMiptexHeaderBytes) {
            ReportSkippedTexture(CStringFormat("%s #%d", bspName, int(i)), "its header lies outside the lump");
            continue;
        }
        unsigned char raw[kMiptexHeaderBytes];
        if (!m_file.Seek(uint64_t(lump + offset)) || !m_file.ReadExact(raw, sizeof raw)) {
            *reason = CStringFormat("the texture lump of '%s' is cut short", bspName);
            return false;
        }
        MiptexHeader h;
        ParseMiptexHeader(raw, &h);
        // The stored form ends with the smallest mip level. For sides that are
        // not multiples of 8 that rule can pass the lump's end; the entry then
        // ends with the lump, so that it covers only bytes of this map.
        int64_t size = (int64_t(h.width) / 8 * h.height) / 8 + h.offsets[3];
        if (size > lumpLength - offset)
            size = lumpLength - offset;
        if (h.width <= 0 || h.height <= 0 || size < kMiptexHeaderBytes) {
            ReportSkippedTexture(h.name, "its size does not fit the lump");
            continue;
        }
        // The entry's position is an archive position: the map's start plus the lump offset plus
        // the header offset.
        AddEntry(h.name, lump + offset, size);
    }
    return true;
}

bool CQuakePak::ReadMiptexSize(CTexFile* reader, int* width, int* height, int* bytesPerTexel)
{
    MiptexHeader h;
    if (!ReadCheckedMiptexHeader(reader, &h))
        return false;
    *width = h.width;
    *height = h.height;
    *bytesPerTexel = 3;
    return true;
}

bool CQuakePak::ReadMiptexPixels(CTexFile* reader, unsigned char** pixels, int* width, int* height,
                                 int* bytesPerTexel)
{
    MiptexHeader h;
    if (!ReadCheckedMiptexHeader(reader, &h))
        return false;
    // The reader stands just after the 40-byte header, so this seek moves it to level 0. The
    // window keeps the seek inside the entry.
    reader->Seek(int64_t(h.offsets[0]) - kMiptexHeaderBytes, CTexFile::current);
    const uint64_t texels = uint64_t(h.width) * uint64_t(h.height);
    // ReadExact takes an unsigned count, so larger textures are refused here.
    if (texels > UINT_MAX)
        return false;
    std::vector<unsigned char> indices(static_cast<size_t>(texels));
    if (!reader->ReadExact(indices.data(), unsigned(texels)))
        return false;
    // Only level 0 is decoded, through the Quake palette; the smaller mip levels are not read.
    unsigned char* rgb = ExpandPalettedToRGB(h.width, Quake_Palette(), indices.data(), h.height);
    if (!rgb)
        return false;
    *pixels = rgb;
    *width = h.width;
    *height = h.height;
    *bytesPerTexel = 3;
    return true;
}

// Pixels returned by ReadMiptexPixels are released here through ImageFreePixels.
void CQuakePak::FreeMiptexPixels(unsigned char* pixels) { ImageFreePixels(pixels); }

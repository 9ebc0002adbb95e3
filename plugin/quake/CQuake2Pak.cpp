/*
 * Lists and decodes Quake 2 WAL textures inside a PACK archive. Open reads the directory once and
 * builds two lists. m_walFiles holds every ".wal" entry under its lower-cased texture name, for
 * ReadWalFile. m_entries holds only the names offered in the texture list, which leaves out later
 * animation frames. ReadInfo reads a texture's header when it is first needed and keeps it in the
 * CQuake2Tex, while ReadWalSize and ReadWalPixels parse the same header through ReadHeader, which
 * checks its bounds against the bytes left in the entry.
 */
#include "plugin/quake/CQuake2Pak.h"

#include <climits>
#include <cstring>
#include <vector>

#include "plugin/quake/CQuake2Tex.h"
#include "plugin/quake/ImageDecoding.h"
#include "plugin/quake/QuakeResources.h"

namespace {
constexpr int kWidthAt = 32;
constexpr int kMipOffsetsAt = 40;
constexpr int kFlagsAt = 88;
// No texture of the game is near this; a header claiming more is damaged.
constexpr int32_t kMaxSide = 4096;

// Builds a little-endian 32-bit value from four bytes, so the result does not depend on the host's
// byte order: bytes 01 00 00 00 give 1.
int32_t Le32(const unsigned char* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// Only the header fields this file uses; the name and the other mip offsets are skipped.
struct WalHeader {
    int32_t width, height, offset0, flags, contents, value;
};

// Reads the header at the reader's position; false when it is short or its
// level 0 does not lie inside the file.
bool ReadHeader(CTexFile* reader, WalHeader* h)
{
    // The reader may cover more of the archive before its position.
    const uint64_t length = reader->Remaining();
    unsigned char raw[CQuake2Pak::kHeaderBytes];
    if (!reader->ReadExact(raw, sizeof raw))
        return false;
    h->width = Le32(raw + kWidthAt);
    h->height = Le32(raw + kWidthAt + 4);
    h->offset0 = Le32(raw + kMipOffsetsAt);
    h->flags = Le32(raw + kFlagsAt);
    h->contents = Le32(raw + kFlagsAt + 4);
    h->value = Le32(raw + kFlagsAt + 8);
    // Sides of zero or less are refused, and the 4096 cap keeps the texel product far from
    // overflow: at most 4096 by 4096.
    if (h->width <= 0 || h->height <= 0 || h->width > kMaxSide || h->height > kMaxSide)
        return false;
    // Level 0 cannot start inside the header itself.
    if (h->offset0 < CQuake2Pak::kHeaderBytes)
        return false;
    const uint64_t texels = uint64_t(h->width) * uint64_t(h->height);
    // Level 0 must fit in the bytes left from the header's start: a 64 by 64 texture with offset0
    // 100 needs at least 4196 bytes. The first test keeps the subtraction from wrapping below
    // zero.
    return uint64_t(h->offset0) <= length && texels <= length - uint64_t(h->offset0);
}
}  // namespace

CQuake2Pak::CQuake2Pak() { InstallReaders(ReadWalSize, ReadWalPixels, FreeMiptexPixels); }

namespace {
// The texture name of an archive entry that holds a ".wal" file.
bool WalName(const CString& entryName, CString* name)
{
    // The test uses the entry's own letter case; lowering comes after it.
    if (entryName.Find(".wal") < 0)
        return false;
    CString listed = entryName;
    listed.MakeLower();
    // Only a leading "textures/" is stripped: "textures/e1u1/floor1_1.wal" gives "e1u1/floor1_1",
    // while an entry elsewhere keeps its whole lowered path.
    if (listed.Left(9) == "textures/")
        listed = listed.Mid(9);
    // The last four characters are dropped as the extension, so a name shorter than that is
    // refused.
    if (listed.GetLength() < 4)
        return false;
    *name = listed.Left(listed.GetLength() - 4);
    return true;
}
}  // namespace

bool CQuake2Pak::ListedName(const CString& entryName, CString* name)
{
    CString wal;
    if (!WalName(entryName, &wal))
        return false;
    // Later frames of an animation (+1 ... +9) are not offered; +0 and +a are.
    const CString last = CQuake2Tex::LastComponent(wal);
    // Only the second character of the last component decides: "+1sky" and "+9sky" are left out,
    // while "+0sky", "+asky" and "sky" are kept.
    if (last.GetLength() > 1 && last[0] == '+' && last[1] >= '1' && last[1] <= '9')
        return false;
    *name = wal;
    return true;
}

bool CQuake2Pak::ReadWalFile(const CString& name, std::vector<unsigned char>* bytes)
{
    // Looks only in m_walFiles, so later animation frames are found too.
    return ReadNamedEntry({&m_walFiles}, name, bytes);
}

CString CQuake2Pak::NextFrameName(const std::vector<unsigned char>& wal)
{
    constexpr size_t kNextFrameAt = 56, kNameBytes = 32;
    // The next-frame name is a 32-byte field at byte 56; a file too short to hold it names no
    // frame.
    if (wal.size() < kNextFrameAt + kNameBytes)
        return CString();
    size_t length = 0;
    // The name ends at its first zero byte, or fills all 32 bytes when it has none.
    while (length < kNameBytes && wal[kNextFrameAt + length] != 0)
        ++length;
    return CString(std::string(reinterpret_cast<const char*>(wal.data() + kNextFrameAt), length));
}

bool CQuake2Pak::Open(const char* path)
{
    // Cleared before opening, so a failed Open leaves no entries from an earlier archive.
    m_entries.clear();
    m_walFiles.clear();
    m_wad = false;
    if (!CPakFile::Open(path))
        return Fail("it cannot be opened");
    char ident[4];
    if (!ReadIdentifier(ident))
        return Fail("its header cannot be read");
    if (std::memcmp(ident, "PACK", 4) != 0)
        return Fail("it is not a PACK file");
    std::vector<PackItem> items;
    CString reason;
    if (!ReadPackDirectory(&items, &reason))
        return Fail(reason.c_str());
    for (const PackItem& item : items) {
        CString name;
        // One entry can land in both lists: every WAL file goes into m_walFiles, and the offered
        // ones also go into m_entries.
        if (WalName(item.name, &name)) {
            Entry file;
            file.name = name;
            file.position = item.position;
            file.size = item.length;
            m_walFiles.push_back(std::move(file));
        }
        if (!ListedName(item.name, &name))
            continue;
        Entry e;
        e.name = name;
        e.displayName = name;
        e.position = item.position;
        e.size = item.length;
        m_entries.push_back(std::move(e));
    }
    return true;
}

CShader* CQuake2Pak::NewTexture(int i)
{
    const Entry* e = GetEntry(i);
    return e ? new CQuake2Tex(this, i, e->name) : nullptr;
}

bool CQuake2Pak::ReadInfo(CTexture* texture, int i, int* width, int* height, int* bytesPerTexel)
{
    auto* q2 = dynamic_cast<CQuake2Tex*>(texture);
    // A header already read answers without reopening the entry; one marked unreadable keeps
    // failing.
    if (q2 && q2->HeaderRead()) {
        if (!q2->HeaderValid())
            return false;
        *width = q2->HeaderWidth();
        *height = q2->HeaderHeight();
        *bytesPerTexel = 3;
        return true;
    }
    CTexFile* reader = OpenEntry(i);
    WalHeader h;
    const bool read = reader && ReadHeader(reader, &h);
    if (reader)
        CloseEntry(reader);
    if (!read) {
        // The failure is kept in the texture, so later calls do not read the entry again.
        if (q2)
            q2->MarkHeaderUnreadable();
        return false;
    }
    if (q2)
        q2->KeepHeader(h.width, h.height, h.flags, h.contents, h.value);
    *width = h.width;
    *height = h.height;
    *bytesPerTexel = 3;
    return true;
}

bool CQuake2Pak::ReadWalSize(CTexFile* reader, int* width, int* height, int* bytesPerTexel)
{
    WalHeader h;
    if (!ReadHeader(reader, &h))
        return false;
    *width = h.width;
    *height = h.height;
    *bytesPerTexel = 3;
    return true;
}

bool CQuake2Pak::ReadWalPixels(CTexFile* reader, unsigned char** pixels, int* width, int* height,
                               int* bytesPerTexel)
{
    WalHeader h;
    if (!ReadHeader(reader, &h))
        return false;
    // ReadHeader has already consumed kHeaderBytes, so the seek counts from the current position:
    // offset0 100 seeks by 0, and offset0 120 skips 20 bytes.
    reader->Seek(int64_t(h.offset0) - kHeaderBytes, CTexFile::current);
    const uint64_t texels = uint64_t(h.width) * uint64_t(h.height);
    std::vector<unsigned char> indices(static_cast<size_t>(texels));
    // texels fits an unsigned, since ReadHeader caps each side at 4096.
    if (!reader->ReadExact(indices.data(), unsigned(texels)))
        return false;
    // Each index byte becomes three RGB bytes through the game's palette, which is why
    // bytesPerTexel is 3.
    unsigned char* rgb = ExpandPalettedToRGB(h.width, Quake2_Palette(), indices.data(), h.height);
    if (!rgb)
        return false;
    *pixels = rgb;
    *width = h.width;
    *height = h.height;
    *bytesPerTexel = 3;
    return true;
}

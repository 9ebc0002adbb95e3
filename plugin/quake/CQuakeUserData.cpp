#include "plugin/quake/CQuakeUserData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "editor/model/CEntDef.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"

namespace {
// Smallest stored tool: two empty strings and two ints; smallest property:
// two empty strings.
constexpr uint64_t kMinToolBytes = 16;
constexpr uint64_t kMinPropertyBytes = 8;
// Link To Entity items start here, one per owner definition.
constexpr int kFirstLinkItem = 64;

struct MenuItem {
    int id;
    const char* text;
    bool absolute;
};

void AddItems(CObjectMenu* menu, const MenuItem* items, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        menu->AddMenuItem(items[i].id, items[i].text, items[i].absolute);
}

void AddSeparator(CObjectMenu* menu) { menu->AddMenuItem(0, CObjectMenu::kSeparator, false); }
}  // namespace

CQuakeUserData::~CQuakeUserData() = default;

void CQuakeUserData::BuildObjectMenu(COrvexDoc* doc)
{
    if (m_menuBuilt)
        return;
    m_menuBuilt = true;
    static const MenuItem kEditing[] = {
        {1, "Edit Faces", false},   {2, "Edit Verts", false},   {3, "Lock Texture", false},
        {4, "Grab Texture", false}, {5, "Apply Texture", false}, {6, "Select All w/ Texture", false},
        {7, "Snap To Grid", false},
    };
    AddItems(&m_brushMenu, kEditing, std::size(kEditing));
    AddSeparator(&m_brushMenu);
    m_brushMenu.AddMenuItem(11, "Hollow...", false);
    m_brushMenu.AddMenuItem(12, "Carve", false);
    AddSeparator(&m_brushMenu);
    if (HasSurfaceItems()) {
        m_brushMenu.AddMenuItem(8, "Select Brushes With Same Contents", false);
        m_brushMenu.AddMenuItem(9, "Select Brushes With Same Surface Values", false);
        AddSeparator(&m_brushMenu);
    }
    m_brushMenu.AddMenuItem(35070, "Check Selected Objects For Errors...", true);
    AddSeparator(&m_brushMenu);
    int linkId = kFirstLinkItem;
    CGameDef* game = doc ? doc->GameDef() : nullptr;
    for (CEntDef* def = game ? game->EntDefList()->head : nullptr; def; def = static_cast<CEntDef*>(def->next)) {
        if (!def->IsOwner() || def->IsBaseClass())
            continue;
        const CString text = CString("Link To Entity\n") + def->GetTreeDisplayName();
        m_brushMenu.AddMenuItem(linkId++, text, false);
    }
    m_brushMenu.AddMenuItem(10, "Unlink From Entity", false);
    AddSeparator(&m_brushMenu);
    static const MenuItem kShowing[] = {
        {35009, "Hide Selected", true}, {35051, "Show All", true}, {35067, "Hide All", true},
    };
    AddItems(&m_brushMenu, kShowing, std::size(kShowing));
    AddSeparator(&m_brushMenu);
    static const MenuItem kGroups[] = {
        {35007, "Make Group", true},           {35008, "Make Group and Hide", true},
        {35010, "Hide All In Group(s)", true}, {35018, "Show All In Group(s)", true},
        {35011, "Select All In Group(s)", true}, {35023, "Remove From Group(s)", true},
    };
    AddItems(&m_brushMenu, kGroups, std::size(kGroups));
    AddSeparator(&m_brushMenu);
    static const MenuItem kFlips[] = {
        {35015, "Flip Vertical", true},  {35016, "Flip Horizontal", true}, {35019, "Flip On X Axis", true},
        {35020, "Flip On Y Axis", true}, {35021, "Flip On Z Axis", true},
    };
    AddItems(&m_brushMenu, kFlips, std::size(kFlips));
    AddSeparator(&m_brushMenu);
    // The degree sign as UTF-8, the text encoding of the editor's menus.
    static const MenuItem kTurns[] = {
        {35012, "Rotate 90\xC2\xBA CW", true}, {35013, "Rotate 90\xC2\xBA CCW", true},
        {35014, "Rotate 180\xC2\xBA", true},
    };
    AddItems(&m_brushMenu, kTurns, std::size(kTurns));
}

void CQuakeUserData::SetWorldspawnDef(CEntDef* definition)
{
    m_properties.ReleaseList();
    if (!definition)
        return;
    CLinkedList<CObjProp>* keys = definition->GetKeys();
    for (CObjProp* key = keys->head; key; key = static_cast<CObjProp*>(key->next))
        m_properties.AddItem(new CObjProp(*key));
}

CLinkedList<CObjProp>* CQuakeUserData::GetWorldspawnProps() { return m_properties.head ? &m_properties : nullptr; }

namespace {
CObjProp* AddStringKey(CLinkedList<CObjProp>* list, const char* name, const char* value)
{
    auto added = std::make_unique<CObjProp>();
    added->SetName(name);
    added->SetDisplayName(name);
    added->SetType(CObjProp::string);
    added->SetString(value ? value : "");
    CObjProp* key = added.get();
    list->AddItem(added.release());
    return key;
}

// Names match without regard to ASCII letter case, as the list's own
// lookup compares them.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

size_t FoldedHash(const char* name)
{
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (; *name; ++name)
        h = (h ^ uint8_t(Folded(*name))) * 1099511628211ull;
    return size_t(h);
}

bool SameFolded(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (Folded(*a) != Folded(*b))
            return false;
    return *a == *b;
}
}  // namespace

void CQuakeUserData::SetWorldspawnKey(CLinkedList<CObjProp>* list, const char* name, const char* value)
{
    if (!list || !name || !*name)
        return;
    if (CObjProp* known = CObjProp::FindProp(list, name)) {
        known->SetString(value ? value : "");
        return;
    }
    AddStringKey(list, name, value);
}

CQuakeUserData::KeySetter::KeySetter(CLinkedList<CObjProp>* list, size_t expected) : m_list(list)
{
    size_t known = 0;
    for (CObjProp* p = list ? list->head : nullptr; p; p = static_cast<CObjProp*>(p->next))
        ++known;
    Grow(known + expected);
    // The first of equal names is the one set, as the walk of the list finds it.
    for (CObjProp* p = list ? list->head : nullptr; p; p = static_cast<CObjProp*>(p->next))
        if (p->GetName() && *p->GetName())
            Insert(p);
}

void CQuakeUserData::KeySetter::Grow(size_t atLeast)
{
    size_t size = 16;
    while (size < atLeast * 2)
        size *= 2;
    if (size <= m_slots.size())
        return;
    std::vector<CObjProp*> old(size, nullptr);
    old.swap(m_slots);
    m_count = 0;
    for (CObjProp* key : old)
        if (key)
            Insert(key);
}

void CQuakeUserData::KeySetter::Insert(CObjProp* key)
{
    if ((m_count + 1) * 2 > m_slots.size())
        Grow(m_count + 1);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = FoldedHash(key->GetName()) & mask;; i = (i + 1) & mask) {
        if (!m_slots[i]) {
            m_slots[i] = key;
            ++m_count;
            return;
        }
        if (SameFolded(m_slots[i]->GetName(), key->GetName()))
            return;  // the first of equal names stays
    }
}

void CQuakeUserData::KeySetter::Set(const char* name, const char* value)
{
    if (!m_list || !name || !*name)
        return;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = FoldedHash(name) & mask; m_slots[i]; i = (i + 1) & mask)
        if (SameFolded(m_slots[i]->GetName(), name)) {
            m_slots[i]->SetString(value ? value : "");
            return;
        }
    Insert(AddStringKey(m_list, name, value));
}

namespace {
// The files the document's last compile export wrote travel as tool records
// of a name no tool has: a reader that does not know them passes them over
// as it passes over a tool of another game, so the block keeps its layout.
// The stamp is the record's text: device, inode, size, modification time
// (nanoseconds), the hash of the file's bytes (after an 'h'; stamps of older
// files have none, or the change time after a 'c', which is passed over),
// then the path.
const char* const kCompileExportRecord = "Compile export";
// The map file the document was imported from, in the same way: its path
// is the record's text. A compile warns before it writes over that file.
const char* const kImportedFromRecord = "Imported from";
// The same file by its device and inode, then its path, so that it is still
// known when the game's folder has moved; written beside the path's record,
// which an older editor reads.
const char* const kImportedFileRecord = "Imported from file";

CString StampText(const COrvexDoc::FileStamp& stamp)
{
    if (!stamp.hashed)
        return CStringFormat("%llu %llu %lld %lld %s", stamp.device, stamp.inode, stamp.size, stamp.modified,
                             stamp.path.c_str());
    return CStringFormat("%llu %llu %lld %lld h%llu %s", stamp.device, stamp.inode, stamp.size, stamp.modified,
                         stamp.hash, stamp.path.c_str());
}

bool StampFromText(const char* text, COrvexDoc::FileStamp* stamp)
{
    int used = 0;
    if (std::sscanf(text, "%llu %llu %lld %lld %n", &stamp->device, &stamp->inode, &stamp->size, &stamp->modified,
                    &used) != 4 ||
        used <= 0 || text[used] == '\0')
        return false;
    // The path is absolute: an 'h' or a 'c' and a digit here start the
    // hash, or the change time an older editor kept, which a chmod, a link
    // or a read moves and so tells nothing of the bytes.
    stamp->hashed = false;
    stamp->hash = 0;
    if ((text[used] == 'h' || text[used] == 'c') && text[used + 1] >= '0' && text[used + 1] <= '9') {
        int more = 0;
        unsigned long long value = 0;
        long long changed = 0;
        const bool hash = text[used] == 'h';
        if ((hash ? std::sscanf(text + used, "h%llu %n", &value, &more)
                  : std::sscanf(text + used, "c%lld %n", &changed, &more)) != 1 ||
            more <= 0 || text[used + more] == '\0' || changed < 0)
            return false;
        stamp->hashed = hash;
        stamp->hash = hash ? value : 0;
        used += more;
    }
    stamp->path = text + used;
    return true;
}
}  // namespace

void CQuakeUserData::Write(CFile* file, COrvexDoc* doc, int)
{
    static const std::vector<COrvexDoc::FileStamp> kNone;
    const std::vector<COrvexDoc::FileStamp>& stamps = doc ? doc->GetCompileExportStamps() : kNone;
    const CString importedFrom = doc ? doc->GetImportedFrom() : CString();
    const bool importedFile = !importedFrom.IsEmpty() && doc->GetImportedFromInode() != 0;
    MAP_WriteInt(file, int(m_tools.size() + stamps.size() + (importedFrom.IsEmpty() ? 0 : 1) + (importedFile ? 1 : 0)));
    for (const CQuakeTool& tool : m_tools) {
        const MapWriteScope scope(MAP_ScopeName("compile tool", tool.m_name).c_str());
        MAP_WriteString(file, tool.m_name);
        MAP_WriteString(file, tool.m_extraArgs);
        MAP_WriteInt(file, tool.m_optionMask);
        MAP_WriteInt(file, tool.m_enabled ? 1 : 0);
    }
    for (const COrvexDoc::FileStamp& stamp : stamps) {
        const MapWriteScope scope(MAP_ScopeName("compile export", stamp.path).c_str());
        MAP_WriteString(file, kCompileExportRecord);
        MAP_WriteString(file, StampText(stamp));
        MAP_WriteInt(file, 0);
        MAP_WriteInt(file, 0);
    }
    if (!importedFrom.IsEmpty()) {
        const MapWriteScope scope(MAP_ScopeName("imported from", importedFrom).c_str());
        MAP_WriteString(file, kImportedFromRecord);
        MAP_WriteString(file, importedFrom);
        MAP_WriteInt(file, 0);
        MAP_WriteInt(file, 0);
    }
    if (importedFile) {
        const MapWriteScope scope(MAP_ScopeName("imported from", importedFrom).c_str());
        MAP_WriteString(file, kImportedFileRecord);
        MAP_WriteString(file, CStringFormat("%llu %llu %s", doc->GetImportedFromDevice(), doc->GetImportedFromInode(),
                                            importedFrom.c_str()));
        MAP_WriteInt(file, 0);
        MAP_WriteInt(file, 0);
    }
    int count = 0;
    for (CObjProp* p = m_properties.head; p; p = static_cast<CObjProp*>(p->next))
        ++count;
    MAP_WriteInt(file, count);
    for (CObjProp* p = m_properties.head; p; p = static_cast<CObjProp*>(p->next)) {
        const MapWriteScope scope(MAP_ScopeName("worldspawn key", p->GetName()).c_str());
        MAP_WriteString(file, p->GetName());
        MAP_WriteString(file, p->GetString());
    }
}

bool CQuakeUserData::Read(CFile* file, COrvexDoc* doc, int version)
{
    int toolCount = 0;
    if (!MAP_ReadCount(file, &toolCount, kMinToolBytes))
        return true;
    std::vector<COrvexDoc::FileStamp> stamps;
    CString importedFrom;
    unsigned long long importedDevice = 0, importedInode = 0;
    for (int i = 0; i < toolCount; ++i) {
        // Each string is copied before the next read reuses the buffer.
        const CString name = MAP_ReadString(file);
        const CString extraArgs = MAP_ReadString(file);
        const int mask = MAP_ReadInt(file);
        const int enabled = MAP_ReadInt(file);
        if (MAP_ReadFailed(file))
            return true;
        COrvexDoc::FileStamp stamp;
        if (name == kCompileExportRecord) {
            if (StampFromText(extraArgs, &stamp))
                stamps.push_back(stamp);
            continue;
        }
        if (name == kImportedFromRecord) {
            if (importedInode == 0)
                importedFrom = extraArgs;
            continue;
        }
        if (name == kImportedFileRecord) {
            unsigned long long device = 0, inode = 0;
            int used = 0;
            if (std::sscanf(extraArgs, "%llu %llu %n", &device, &inode, &used) == 2 && used > 0 &&
                extraArgs[used] != '\0' && inode != 0) {
                importedFrom = extraArgs.c_str() + used;
                importedDevice = device;
                importedInode = inode;
            }
            continue;
        }
        for (CQuakeTool& tool : m_tools) {
            if (tool.m_name != name)
                continue;
            tool.m_extraArgs = extraArgs;
            tool.m_optionMask = mask;
            tool.m_enabled = enabled != 0;
            break;
        }
    }
    if (doc) {
        doc->SetCompileExportStamps(std::move(stamps));
        if (!importedFrom.IsEmpty())
            doc->SetImportedFrom(importedFrom, importedDevice, importedInode);
    }
    if (uint32_t(version) <= uint32_t(kPropertiesVersion))
        return true;
    int propertyCount = 0;
    if (!MAP_ReadCount(file, &propertyCount, kMinPropertyBytes))
        return true;
    // The count was checked against the bytes left, so it may size the table.
    KeySetter keys(&m_properties, size_t(propertyCount));
    for (int i = 0; i < propertyCount; ++i) {
        const CString name = MAP_ReadString(file);
        const CString value = MAP_ReadString(file);
        if (MAP_ReadFailed(file))
            return true;
        // Keys that the definition does not have came from an imported map
        // and are kept like the others.
        keys.Set(name, value);
    }
    return true;
}

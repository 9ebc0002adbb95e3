#include "foundation/OSPrefs.h"

#include "foundation/OSFiles.h"
#include "foundation/OSMemory.h"
#include "foundation/OSPaths.h"
#include "foundation/ReplaceFile.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void* Alloc(size_t size) { return OS_AllocAPointerClear_Release(unsigned(size), __FILE__, __LINE__); }
void Release(void* block) { OS_DeallocAPointer_Release(block, __FILE__, __LINE__); }

bool Fits(size_t n) { return n < std::numeric_limits<unsigned>::max() / 2; }

char* CopyText(const char* text, size_t length)
{
    if (!Fits(length))
        return nullptr;
    char* block = static_cast<char*>(Alloc(length + 1));
    std::memcpy(block, text, length);
    block[length] = 0;
    return block;
}

// Links node in before `before` (before the root appends at the end).
void LinkBefore(OSPrefsNode* before, OSPrefsNode* node)
{
    node->next = before;
    node->prev = before->prev;
    before->prev->next = node;
    before->prev = node;
}

void Unlink(OSPrefsNode* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
}

void FreeNode(OSPrefsNode* node)
{
    if (node->kind == kPrefsEntry)
        Release(static_cast<OSPrefsEntry*>(node)->value);
    Release(node);
}

OSPrefsNode* NewRoot()
{
    OSPrefsNode* root = static_cast<OSPrefsNode*>(Alloc(sizeof(OSPrefsNode)));
    root->kind = kPrefsRoot;
    root->next = root->prev = root;
    return root;
}

OSPrefsSection* NewSection(const char* name, size_t length)
{
    if (!Fits(length))
        return nullptr;
    OSPrefsSection* node = static_cast<OSPrefsSection*>(Alloc(sizeof(OSPrefsSection) + length + 1));
    node->kind = kPrefsSection;
    std::memcpy(node->name, name, length);
    node->name[length] = 0;
    return node;
}

OSPrefsRawLine* NewRawLine(const char* text, size_t length)
{
    if (!Fits(length))
        return nullptr;
    OSPrefsRawLine* node = static_cast<OSPrefsRawLine*>(Alloc(sizeof(OSPrefsRawLine) + length + 1));
    node->kind = kPrefsRawLine;
    std::memcpy(node->text, text, length);
    node->text[length] = 0;
    return node;
}

OSPrefsEntry* NewEntry(const char* name, size_t nameLength, const char* value, size_t valueLength)
{
    if (!Fits(nameLength))
        return nullptr;
    char* valueBlock = CopyText(value, valueLength);
    if (!valueBlock)
        return nullptr;
    OSPrefsEntry* node = static_cast<OSPrefsEntry*>(Alloc(sizeof(OSPrefsEntry) + nameLength + 1));
    node->kind = kPrefsEntry;
    node->value = valueBlock;
    std::memcpy(node->name, name, nameLength);
    node->name[nameLength] = 0;
    return node;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The ']' that makes a line a section, or null.
const char* SectionClose(const char* line, size_t length)
{
    if (length == 0 || line[0] != '[')
        return nullptr;
    return static_cast<const char*>(std::memchr(line + 1, ']', length - 1));
}

// A line kept as it is whatever '=' it holds.
bool IsComment(const char* line, size_t length)
{
    return length > 0 && (line[0] == ';' || line[0] == '=' || (length > 1 && line[0] == '/' && line[1] == '/'));
}

// Classifies one line and appends its node.
void ParseLine(OSPrefsNode* root, const char* line, size_t length)
{
    if (const char* close = SectionClose(line, length)) {
        if (OSPrefsSection* node = NewSection(line + 1, size_t(close - (line + 1))))
            LinkBefore(root, node);
        return;
    }
    const void* equals = IsComment(line, length) ? nullptr : std::memchr(line, '=', length);
    if (!equals) {
        if (OSPrefsRawLine* node = NewRawLine(line, length))
            LinkBefore(root, node);
        return;
    }
    const char* split = static_cast<const char*>(equals);
    const char* nameStart = line;
    const char* nameEnd = split;
    while (nameStart < nameEnd && IsBlank(*nameStart))
        ++nameStart;
    while (nameEnd > nameStart && IsBlank(nameEnd[-1]))
        --nameEnd;
    if (nameStart == nameEnd)
        return;  // an entry without a name is dropped
    const char* valueStart = split + 1;
    const char* valueEnd = line + length;
    while (valueStart < valueEnd && IsBlank(*valueStart))
        ++valueStart;
    while (valueEnd > valueStart && IsBlank(valueEnd[-1]))
        --valueEnd;
    if (OSPrefsEntry* node = NewEntry(nameStart, size_t(nameEnd - nameStart), valueStart, size_t(valueEnd - valueStart)))
        LinkBefore(root, node);
}

// A line break inside a stored text would split it into other lines on the
// next load, so line ends become blanks when written.
void AppendLineText(std::string& out, const char* text)
{
    for (const char* p = text; *p; ++p)
        out += (*p == '\n' || *p == '\r') ? ' ' : *p;
}

std::string Format(const OSPrefsNode* root)
{
    std::string out;
    for (const OSPrefsNode* node = root->next; node && node != root; node = node->next) {
        switch (node->kind) {
        case kPrefsSection:
            out += '[';
            AppendLineText(out, static_cast<const OSPrefsSection*>(node)->name);
            out += ']';
            break;
        case kPrefsEntry: {
            const OSPrefsEntry* entry = static_cast<const OSPrefsEntry*>(node);
            const size_t start = out.size();
            AppendLineText(out, entry->name);
            out += " = ";
            AppendLineText(out, entry->value ? entry->value : "");
            // A name read from an indented line ("  [note] = x", "  ; x = 1")
            // keeps a blank before it, or it would come back as a section or
            // a comment and take the entries after it out of their section.
            if (SectionClose(out.data() + start, out.size() - start) || IsComment(out.data() + start, out.size() - start))
                out.insert(start, 1, ' ');
            break;
        }
        case kPrefsRawLine:
            AppendLineText(out, static_cast<const OSPrefsRawLine*>(node)->text);
            break;
        default:
            continue;
        }
        out += '\n';
    }
    return out;
}

bool SameName(const char* a, const char* b) { return ::strcasecmp(a, b) == 0; }

OSPrefsSection* FirstSectionNamed(OSPrefsNode* root, const char* name)
{
    for (OSPrefsNode* node = root->next; node != root; node = node->next)
        if (node->kind == kPrefsSection && SameName(static_cast<OSPrefsSection*>(node)->name, name))
            return static_cast<OSPrefsSection*>(node);
    return nullptr;
}

// The node before which the section's run ends: the next section or the root.
OSPrefsNode* EndOfRun(OSPrefsNode* section)
{
    OSPrefsNode* node = section->next;
    while (node->kind == kPrefsEntry || node->kind == kPrefsRawLine)
        node = node->next;
    return node;
}

}  // namespace

OSPrefsNode* OS_PrefsParse(const char* text, unsigned length)
{
    OSPrefsNode* root = NewRoot();
    if (!text)
        return root;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n' && text[end] != '\r' && text[end] != 0)
            ++end;
        // A line is kept whole, however long: a value cut short would be
        // written back cut at the next save.
        ParseLine(root, text + pos, end - pos);
        if (end < length && text[end] == '\r' && end + 1 < length && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    return root;
}

OSPrefsNode* OS_PrefsLoad(const char* path)
{
    unsigned length = 0;
    // The user's settings: the file of this exact name, never one of other
    // letter case that the save would then not replace.
    void* text = path ? OS_LoadNativeFile(OS_PathToNativeString(path).c_str(), &length) : nullptr;
    OSPrefsNode* root = OS_PrefsParse(static_cast<const char*>(text), text ? length : 0);
    OS_DeallocAPointer_Release(text, __FILE__, __LINE__);
    return root;
}

void OS_PrefsFree(OSPrefsNode* root)
{
    if (!root)
        return;
    OSPrefsNode* node = root->next;
    while (node && node != root) {
        OSPrefsNode* next = node->next;
        FreeNode(node);
        node = next;
    }
    Release(root);
}

int OS_PrefsSave(const OSPrefsNode* root, const char* path)
{
    if (!root || !path || !*path)
        return 1;
    const std::string native = OS_PathToNativeString(path);
    if (native.empty())
        return 1;
    // The rename would replace a file the user has made read-only.
    if (OS_IsReadOnlyFile(native.c_str()))
        return kPrefsSaveReadOnly;
    // Written beside the file and renamed over it, through links, and never
    // over something that is not a regular file.
    const std::string text = Format(root);
    return OS_ReplaceFile(native.c_str(), text.data(), text.size()) ? 0 : 1;
}

OSPrefsSection* OS_PrefsFindSection(OSPrefsNode* root, const char* name)
{
    if (!root || !name)
        return nullptr;
    if (OSPrefsSection* found = FirstSectionNamed(root, name))
        return found;
    OSPrefsSection* node = NewSection(name, std::strlen(name));
    if (node)
        LinkBefore(root, node);
    return node;
}

void OS_PrefsDeleteSection(OSPrefsNode* root, const char* name)
{
    if (!root || !name)
        return;
    OSPrefsSection* section = FirstSectionNamed(root, name);
    if (!section)
        return;
    OSPrefsNode* end = EndOfRun(section);
    OSPrefsNode* node = section;
    while (node != end) {
        OSPrefsNode* next = node->next;
        Unlink(node);
        FreeNode(node);
        node = next;
    }
}

OSPrefsEntry* OS_PrefsFindEntry(OSPrefsNode* section, const char* name)
{
    if (!section || !name)
        return nullptr;
    for (OSPrefsNode* node = section->next; node->kind == kPrefsEntry || node->kind == kPrefsRawLine; node = node->next)
        if (node->kind == kPrefsEntry && SameName(static_cast<OSPrefsEntry*>(node)->name, name))
            return static_cast<OSPrefsEntry*>(node);
    return nullptr;
}

void OS_PrefsSetEntryValue(OSPrefsEntry* entry, const char* value)
{
    if (!entry)
        return;
    if (!value)
        value = "";
    char* block = CopyText(value, std::strlen(value));
    if (!block)
        return;
    Release(entry->value);
    entry->value = block;
}

OSPrefsEntry* OS_PrefsAddEntry(OSPrefsNode* section, const char* name, const char* value)
{
    if (!section || !name || !*name)
        return nullptr;
    if (!value)
        value = "";
    OSPrefsEntry* entry = NewEntry(name, std::strlen(name), value, std::strlen(value));
    if (entry)
        LinkBefore(EndOfRun(section), entry);
    return entry;
}

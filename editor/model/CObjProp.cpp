#include "editor/model/CObjProp.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CObjProp)

namespace {
// Values are map coordinates, angles, colours and texture parameters; a
// float in "%f" takes at most 48 characters, so three with their spaces fit.
constexpr int kFormatBuffer = 160;

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Texts are written and read with the C locale's rules whatever locale the
// thread has, so a value saved under one locale reads back under another.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

class CLocaleScope {
public:
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// Parses one number at *text as the C scanning rules of "%d" / "%f" would,
// moving *text past it; false (value untouched) when no number starts there.
bool ScanInt(const char*& text, int& value)
{
    char* end = nullptr;
    const long parsed = strtol_l(text, &end, 10, CLocale());
    if (end == text)
        return false;
    value = parsed > INT_MAX ? INT_MAX : (parsed < INT_MIN ? INT_MIN : int(parsed));
    text = end;
    return true;
}

bool ScanFloat(const char*& text, float& value)
{
    char* end = nullptr;
    const float parsed = strtof_l(text, &end, CLocale());
    if (end == text)
        return false;
    value = parsed;
    text = end;
    return true;
}
}  // namespace

CObjProp::CObjProp(const CObjProp& src) : CLLObject()
{
    Copy(src);
}

CObjProp& CObjProp::operator=(const CObjProp& src)
{
    if (this != &src)
        Copy(src);
    return *this;
}

CObjProp::~CObjProp() = default;  // the owning choice list deletes the choices

CObjProp* CObjProp::FindProp(CLinkedList<CObjProp>* list, const char* name)
{
    if (!list || !name || !*name)
        return nullptr;
    for (CObjProp* prop = list->head; prop; prop = static_cast<CObjProp*>(prop->next)) {
        if (prop->m_name.CompareNoCase(name) == 0) {
            list->cursor = prop;
            return prop;
        }
    }
    list->cursor = nullptr;
    return nullptr;
}

void CObjProp::Copy(const CObjProp& src)
{
    if (this == &src)
        return;
    m_value = src.m_value;
    m_name = src.m_name;
    m_displayName = src.m_displayName;
    m_type = src.m_type;
    m_subType = src.m_subType;
    // Copies are made before the own choices go, in case src is one of them.
    std::vector<CObjProp*> copies;
    for (CObjProp* choice = src.m_choices.head; choice; choice = static_cast<CObjProp*>(choice->next))
        copies.push_back(new CObjProp(*choice));
    m_choices.ReleaseList();
    for (CObjProp* copy : copies)
        m_choices.AddItem(copy);
}

void CObjProp::Inherit(const CObjProp& src)
{
    if (this == &src)
        return;
    m_value = src.m_value;
    m_name = src.m_name;
    m_displayName = src.m_displayName;
    m_type = src.m_type;
    m_subType = src.m_subType;
    for (CObjProp* choice = src.m_choices.head; choice; choice = static_cast<CObjProp*>(choice->next)) {
        CObjProp* own = FindProp(&m_choices, choice->m_name);
        if (!own) {
            own = new CObjProp(*choice);
            m_choices.AddItem(own);
        }
        own->Inherit(*choice);
    }
}

void CObjProp::AddChoice(CObjProp* choice)
{
    if (!choice)
        return;
    CObjProp* old = m_choices.head;
    while (old && old->m_value.Compare(choice->m_value) != 0)
        old = static_cast<CObjProp*>(old->next);
    if (!old) {
        m_choices.AddItem(choice);
        return;
    }
    // The new choice takes the old one's place in the list.
    m_choices.InsertAfter(old, choice);
    m_choices.DeleteItem(old);
    m_choices.cursor = choice;
}

void CObjProp::SetValue(CObjProp* other)
{
    if (other)
        m_value = other->m_value;
}

void CObjProp::SetString(const char* text) { m_value = OrEmpty(text); }
void CObjProp::SetName(const char* text) { m_name = OrEmpty(text); }
void CObjProp::SetDisplayName(const char* text) { m_displayName = OrEmpty(text); }

int CObjProp::GetInt() const
{
    int value = 0;
    const char* text = m_value;
    ScanInt(text, value);
    return value;
}

void CObjProp::SetInt(int value)
{
    char buffer[kFormatBuffer];
    const CLocaleScope cLocale;
    std::snprintf(buffer, sizeof buffer, "%d", value);
    m_value = buffer;
}

float CObjProp::GetFloat() const
{
    float value = 0.0f;
    const char* text = m_value;
    ScanFloat(text, value);
    return value;
}

namespace {
// The shortest text that reads back to the same value: a number shown and
// edited is the number held, and an untouched one writes back unchanged.
template <class T>
CString ShortestText(T value)
{
    char buffer[kFormatBuffer];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return written.ec == std::errc() ? CString(std::string(buffer, written.ptr)) : CString("0");
}
}  // namespace

void CObjProp::SetFloat(float value) { m_value = ShortestText(value); }

void CObjProp::SetDouble(double value) { m_value = ShortestText(value); }

vec3 CObjProp::GetVector() const
{
    // Components parse in order and stop at the first that is not a number,
    // as "%f %f %f" does; the missing ones are 0.
    vec3 v;
    const char* text = m_value;
    if (ScanFloat(text, v.x) && ScanFloat(text, v.y))
        ScanFloat(text, v.z);
    return v;
}

void CObjProp::SetVector(const vec3& value)
{
    char buffer[kFormatBuffer];
    const CLocaleScope cLocale;
    std::snprintf(buffer, sizeof buffer, "%f %f %f", double(value.x), double(value.y), double(value.z));
    m_value = buffer;
}

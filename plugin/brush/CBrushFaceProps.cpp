#include "plugin/brush/CBrushFaceProps.h"

#include <iterator>

#include "editor/model/CObjProp.h"

struct CBrushFaceProps::Made {
    CObjProp props[kCount];
};

namespace {
struct Choice {
    const char* text;
    int value;
};

const Choice kSurfaceChoices[] = {
    {"Light", 1},  {"Slick", 2},   {"Sky", 4},      {"Warp", 8},  {"Translucent 33%", 16},
    {"Translucent 66%", 32}, {"Flowing", 64}, {"No Draw", 128}, {"Hint", 256},
};

const Choice kContentChoices[] = {
    {"Solid", 1},
    {"Window", 2},
    {"Aux", 4},
    {"Lava", 8},
    {"Slime", 16},
    {"Water", 32},
    {"Mist", 64},
    {"Player Clip", 0x10000},
    {"Monster Clip", 0x20000},
    {"Current 0", 0x40000},
    {"Current 90", 0x80000},
    {"Current 180", 0x100000},
    {"Current 270", 0x200000},
    {"Current Up", 0x400000},
    {"Current Down", 0x800000},
    {"Detail", 0x8000000},
    {"Translucent", 0x10000000},
    {"Ladder", 0x20000000},
};

struct PropSpec {
    const char* name;
    int type;
    float initial;
};

const PropSpec kSpecs[CBrushFaceProps::kCount] = {
    {"x shift", CObjProp::integer, 0.0f},       {"y shift", CObjProp::integer, 0.0f},
    {"x scale", CObjProp::floatnum, 1.0f},      {"y scale", CObjProp::floatnum, 1.0f},
    {"rotation", CObjProp::floatnum, 0.0f},     {"surface flags", CObjProp::integer, 0.0f},
    {"content flags", CObjProp::integer, 0.0f}, {"value", CObjProp::integer, 0.0f},
};

bool IsIntIndex(int index) { return index >= CBrushFaceProps::kSurfaceFlags; }

void AddChoices(CObjProp& prop, const Choice* choices, int count)
{
    for (int i = 0; i < count; ++i) {
        CObjProp* choice = new CObjProp;
        choice->SetName(choices[i].text);
        choice->SetDisplayName(choices[i].text);
        choice->SetType(CObjProp::integer);
        choice->SetInt(choices[i].value);
        prop.AddChoice(choice);
    }
}
}  // namespace

CBrushFaceProps::CBrushFaceProps()
{
    for (int i = 0; i < kCount; ++i)
        m_pending[i].i = 0;
}

CBrushFaceProps::CBrushFaceProps(const CBrushFaceProps& src) : m_given(src.m_given)
{
    for (int i = 0; i < kCount; ++i)
        m_pending[i] = src.m_pending[i];
    if (src.m_made)
        m_made = std::make_unique<Made>(*src.m_made);
}

CBrushFaceProps& CBrushFaceProps::operator=(const CBrushFaceProps& src)
{
    if (this == &src)
        return *this;
    for (int i = 0; i < kCount; ++i)
        m_pending[i] = src.m_pending[i];
    m_given = src.m_given;
    if (!src.m_made)
        m_made.reset();
    else if (m_made)
        *m_made = *src.m_made;  // value copies; the properties keep their places in lists
    else
        m_made = std::make_unique<Made>(*src.m_made);
    return *this;
}

CBrushFaceProps::CBrushFaceProps(CBrushFaceProps&& src) noexcept = default;
CBrushFaceProps& CBrushFaceProps::operator=(CBrushFaceProps&& src) noexcept = default;
CBrushFaceProps::~CBrushFaceProps() = default;

const char* CBrushFaceProps::NameOf(Index index) { return kSpecs[index].name; }

void CBrushFaceProps::Make()
{
    m_made = std::make_unique<Made>();
    for (int i = 0; i < kCount; ++i) {
        CObjProp& prop = m_made->props[i];
        prop.SetName(kSpecs[i].name);
        prop.SetDisplayName(kSpecs[i].name);
        prop.SetType(kSpecs[i].type);
        // The three Quake 2 numbers are flags that combine, not one choice.
        prop.SetSubType(false);
        const bool given = (m_given >> i) & 1;
        if (IsIntIndex(i))
            prop.SetInt(given ? m_pending[i].i : int(kSpecs[i].initial));
        else if (given)
            prop.SetFloat(m_pending[i].f);
        else if (kSpecs[i].type == CObjProp::integer)
            prop.SetInt(int(kSpecs[i].initial));
        else
            prop.SetFloat(kSpecs[i].initial);
    }
}

void CBrushFaceProps::GiveChoices(Index index)
{
    CObjProp& prop = m_made->props[index];
    if (prop.GetChoices()->head)
        return;
    if (index == kSurfaceFlags)
        AddChoices(prop, kSurfaceChoices, int(std::size(kSurfaceChoices)));
    else if (index == kContentFlags)
        AddChoices(prop, kContentChoices, int(std::size(kContentChoices)));
}

void CBrushFaceProps::SetFloat(Index index, float value)
{
    if (m_made) {
        m_made->props[index].SetFloat(value);
        return;
    }
    if (IsIntIndex(index))
        m_pending[index].i = int(value);
    else
        m_pending[index].f = value;
    m_given |= uint8_t(1u << index);
}

void CBrushFaceProps::SetInt(Index index, int value)
{
    if (m_made) {
        m_made->props[index].SetInt(value);
        return;
    }
    if (IsIntIndex(index))
        m_pending[index].i = value;
    else
        m_pending[index].f = float(value);
    m_given |= uint8_t(1u << index);
}

void CBrushFaceProps::SetValue(Index index, CObjProp* other)
{
    Get(index)->SetValue(other);
}

CObjProp* CBrushFaceProps::Get(Index index)
{
    if (!m_made)
        Make();
    GiveChoices(index);
    return &m_made->props[index];
}

float CBrushFaceProps::GetFloat(Index index) const
{
    if (m_made)
        return m_made->props[index].GetFloat();
    if (!((m_given >> index) & 1))
        return kSpecs[index].initial;
    return IsIntIndex(index) ? float(m_pending[index].i) : m_pending[index].f;
}

int CBrushFaceProps::GetInt(Index index) const
{
    if (m_made)
        return m_made->props[index].GetInt();
    if (!((m_given >> index) & 1))
        return int(kSpecs[index].initial);
    return IsIntIndex(index) ? m_pending[index].i : int(m_pending[index].f);
}

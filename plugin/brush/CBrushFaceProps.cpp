/*
 * Keeps the eight numbers of one brush face (shifts, scales, rotation, the two flag sets and
 * value) cheaply until someone needs them as editable properties. Before Make, each set goes into
 * m_pending and marks its bit in m_given; Make then builds one CObjProp per index from those
 * values, and from then on every read and write goes through the built properties. Get is the way
 * in for a property sheet: it builds on demand and attaches the choice list of the requested
 * game's flag names.
 */
#include "plugin/brush/CBrushFaceProps.h"

#include <iterator>

#include "editor/model/CObjProp.h"

// Exists only once Make has run; its props are indexed like kSpecs, and once it exists m_pending
// and m_given are no longer read.
struct CBrushFaceProps::Made {
    CObjProp props[kCount];
    // The game whose names each flag property's choices have, -1 for none.
    int8_t names[kCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

namespace {
// One named bit of a flag property; value is the bit itself, not a position.
struct Choice {
    const char* text;
    int value;
};

const Choice kSurfaceChoices[] = {
    {"Light", 1},  {"Slick", 2},   {"Sky", 4},      {"Warp", 8},  {"Translucent 33%", 16},
    {"Translucent 66%", 32}, {"Flowing", 64}, {"No Draw", 128}, {"Hint", 256},
};

// Used for both non-Quake 3 name sets; bits from 0x10000 up skip the unnamed ones between.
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

// Quake 3 gives the bits other meanings; the names are those of the game's
// own flag definitions (surfaceflags.h), as its shader scripts spell them.
const Choice kQuake3SurfaceChoices[] = {
    {"nodamage", 0x1},       {"slick", 0x2},        {"sky", 0x4},          {"ladder", 0x8},
    {"noimpact", 0x10},      {"nomarks", 0x20},     {"flesh", 0x40},       {"nodraw", 0x80},
    {"hint", 0x100},         {"skip", 0x200},       {"nolightmap", 0x400}, {"pointlight", 0x800},
    {"metalsteps", 0x1000},  {"nosteps", 0x2000},   {"nonsolid", 0x4000},  {"lightfilter", 0x8000},
    {"alphashadow", 0x10000}, {"nodlight", 0x20000}, {"dust", 0x40000},
};

const Choice kQuake3ContentChoices[] = {
    {"solid", 0x1},
    {"lava", 0x8},
    {"slime", 0x10},
    {"water", 0x20},
    {"fog", 0x40},
    {"notteam1", 0x80},
    {"notteam2", 0x100},
    {"nobotclip", 0x200},
    {"areaportal", 0x8000},
    {"playerclip", 0x10000},
    {"monsterclip", 0x20000},
    {"teleporter", 0x40000},
    {"jumppad", 0x80000},
    {"clusterportal", 0x100000},
    {"donotenter", 0x200000},
    {"botclip", 0x400000},
    {"mover", 0x800000},
    {"origin", 0x1000000},
    {"body", 0x2000000},
    {"corpse", 0x4000000},
    {"detail", 0x8000000},
    {"structural", 0x10000000},
    {"translucent", 0x20000000},
    {"trigger", 0x40000000},
    {"nodrop", int(0x80000000u)},
};

// The name shown to the user, the CObjProp type, and what a face reads as when the index was never
// given.
struct PropSpec {
    const char* name;
    int type;
    float initial;
};

const PropSpec kSpecs[CBrushFaceProps::kCount] = {
    // Shifts take a decimal point: Quake 3 keeps decimal shifts, and the
    // other games' whole shifts are rounded where the user sees it.
    {"x shift", CObjProp::floatnum, 0.0f},      {"y shift", CObjProp::floatnum, 0.0f},
    {"x scale", CObjProp::floatnum, 1.0f},      {"y scale", CObjProp::floatnum, 1.0f},
    {"rotation", CObjProp::floatnum, 0.0f},     {"surface flags", CObjProp::integer, 0.0f},
    {"content flags", CObjProp::integer, 0.0f}, {"value", CObjProp::integer, 0.0f},
};

// Relies on the Index order matching kSpecs: surface flags, content flags and value come last, so
// only those three keep whole numbers in m_pending.
bool IsIntIndex(int index) { return index >= CBrushFaceProps::kSurfaceFlags; }

// Each choice is a separate integer property whose name and display name are both the given text.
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
    // The built properties are deep copied, so the copy never shares CObjProp objects with src.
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
    // Assigning into an existing Made copies values in place so pointers already handed out by Get
    // stay valid; only a missing Made on either side frees or allocates.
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
        // Bit i of m_given says index i was set before Make; with m_given 0x20, only surface flags
        // take m_pending, the rest take their kSpecs initial.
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

void CBrushFaceProps::GiveChoices(Index index, FlagNames names)
{
    if (index != kSurfaceFlags && index != kContentFlags)
        return;
    CObjProp& prop = m_made->props[index];
    // The list is rebuilt only when empty or built for other names, so repeated Get calls with the
    // same names keep the same choice objects.
    if (prop.GetChoices()->head && m_made->names[index] == int8_t(names))
        return;
    prop.GetChoices()->ReleaseList();
    m_made->names[index] = int8_t(names);
    const bool quake3 = names == kQuake3FlagNames;
    if (index == kSurfaceFlags) {
        if (quake3)
            AddChoices(prop, kQuake3SurfaceChoices, int(std::size(kQuake3SurfaceChoices)));
        else
            AddChoices(prop, kSurfaceChoices, int(std::size(kSurfaceChoices)));
    } else if (quake3) {
        AddChoices(prop, kQuake3ContentChoices, int(std::size(kQuake3ContentChoices)));
    } else {
        AddChoices(prop, kContentChoices, int(std::size(kContentChoices)));
    }
}

void CBrushFaceProps::SetFloat(Index index, float value)
{
    if (m_made) {
        m_made->props[index].SetFloat(value);
        return;
    }
    // A float given to an integer index is truncated: 3.9 is kept as 3.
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
    // An int given to a float index is widened, so SetInt(kXScale, 2) later reads back as 2.0.
    if (IsIntIndex(index))
        m_pending[index].i = value;
    else
        m_pending[index].f = float(value);
    m_given |= uint8_t(1u << index);
}

void CBrushFaceProps::SetValue(Index index, CObjProp* other)
{
    // The value alone: the choices are the business of whoever shows them.
    if (!m_made)
        Make();
    m_made->props[index].SetValue(other);
}

void CBrushFaceProps::SetText(Index index, const char* text)
{
    if (!m_made)
        Make();
    m_made->props[index].SetString(text);
}

CObjProp* CBrushFaceProps::Get(Index index, FlagNames names)
{
    if (!m_made)
        Make();
    // Choices are attached here and not in Make, since only the caller knows which game's names
    // apply.
    GiveChoices(index, names);
    return &m_made->props[index];
}

float CBrushFaceProps::GetFloat(Index index) const
{
    if (m_made)
        return m_made->props[index].GetFloat();
    // An index never set reads as its initial value, so x scale reads 1.0 without ever being
    // stored.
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
    // Float indices are truncated toward zero here: a pending x scale of 1.5 reads as 1.
    return IsIntIndex(index) ? m_pending[index].i : int(m_pending[index].f);
}

#pragma once
// The eight properties of a brush face that the property panel edits: the
// five alignment values and, for games after Quake, the surface flags,
// content flags and value with their choice lists.
//
// With their choices these are some thirty property objects, far more memory
// than the face itself, and only the faces the user selects ever show them. So
// they are made on the first request; until then this object holds the value
// each property was last given, and the made properties start from those.
// The choice lists, most of that memory, are shown only with the flag
// properties, which a Quake face never shows: a flag property gets its list
// when it is first handed out.
#include <cstdint>
#include <memory>

class CObjProp;

class CBrushFaceProps {
public:
    enum Index {
        kXShift,
        kYShift,
        kXScale,
        kYScale,
        kRotation,
        kSurfaceFlags,
        kContentFlags,
        kValue,
        kCount
    };

    CBrushFaceProps();
    CBrushFaceProps(const CBrushFaceProps& src);
    CBrushFaceProps& operator=(const CBrushFaceProps& src);
    CBrushFaceProps(CBrushFaceProps&& src) noexcept;
    CBrushFaceProps& operator=(CBrushFaceProps&& src) noexcept;
    ~CBrushFaceProps();

    void SetFloat(Index index, float value);
    void SetInt(Index index, int value);
    // The property takes other's value text (the properties are made).
    void SetValue(Index index, CObjProp* other);
    void SetText(Index index, const char* text);
    // Whose names a flag property's choices have: Quake 3 gives the bits
    // other meanings than Quake 2.
    enum FlagNames { kQuake2FlagNames, kQuake3FlagNames };
    // The property itself, made on the first call of any index; a flag
    // property comes with its choices, named as asked.
    CObjProp* Get(Index index, FlagNames names = kQuake2FlagNames);
    bool AreMade() const { return m_made != nullptr; }
    // What the property holds, without making it.
    float GetFloat(Index index) const;
    int GetInt(Index index) const;

    static const char* NameOf(Index index);

private:
    struct Made;
    void Make();
    void GiveChoices(Index index, FlagNames names);

    union Pending {
        float f;
        int i;
    };
    Pending m_pending[kCount];
    uint8_t m_given = 0;  // bit per index: a value was given before the properties were made
    std::unique_ptr<Made> m_made;
};

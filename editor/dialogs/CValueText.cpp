#include "editor/dialogs/CValueText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/model/CObjProp.h"

int CValueText::IntOf(const char* text)
{
    CObjProp reader;
    reader.SetString(text ? text : "");
    return reader.GetInt();
}

bool CValueText::ChoiceSelected(const char* valueText, const char* choiceValue)
{
    return std::strcmp(valueText ? valueText : "", choiceValue ? choiceValue : "") == 0;
}

bool CValueText::FlagChecked(int value, const char* choiceValue) { return (value & IntOf(choiceValue)) != 0; }

int CValueText::ToggleFlag(int value, const char* choiceValue)
{
    const int bits = IntOf(choiceValue);
    return (value & bits) ? value & ~bits : value | bits;
}

void CValueText::ColorFromText(const char* text, float rgb[3])
{
    CObjProp reader;
    reader.SetString(text ? text : "");
    const vec3 v = reader.GetVector();
    rgb[0] = v.x;
    rgb[1] = v.y;
    rgb[2] = v.z;
}

int CValueText::ByteFromUnit(float component)
{
    if (!(component > 0.0f))
        return 0;  // also NaN
    return int(std::min(255.0f, std::round(component * 255.0f)));
}

int CValueText::PackedFromText(const char* text)
{
    float rgb[3];
    ColorFromText(text, rgb);
    return Pack(ByteFromUnit(rgb[0]), ByteFromUnit(rgb[1]), ByteFromUnit(rgb[2]));
}

CString CValueText::TextFromPacked(int packed)
{
    // "%f %f %f" by the C locale's rules, as properties write their values.
    CObjProp writer;
    writer.SetVector(vec3((packed & 255) / 255.0f, ((packed >> 8) & 255) / 255.0f, ((packed >> 16) & 255) / 255.0f));
    return writer.GetString();
}

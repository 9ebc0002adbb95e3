#pragma once
// The small readings and writings of value texts that the value dialogs
// share: integers, flag bits and choices, and colours as "%f %f %f" of
// components 0 to 1, as bytes and packed (red in bits 0-7, green 8-15,
// blue 16-23).
#include "foundation/CString.h"

class CValueText {
public:
    // The leading integer of text, as a property reads it (0 when none).
    static int IntOf(const char* text);
    // A choice is selected when its value is exactly the value text.
    static bool ChoiceSelected(const char* valueText, const char* choiceValue);
    // A flag is checked when value shares a bit with the choice's value.
    static bool FlagChecked(int value, const char* choiceValue);
    // Clears the choice's bits when it is checked, sets them otherwise.
    static int ToggleFlag(int value, const char* choiceValue);

    // Three components; missing ones are 0.
    static void ColorFromText(const char* text, float rgb[3]);
    // The nearest byte of a component (held to 0..255), so that a byte
    // written as byte/255 and read back is the same byte.
    static int ByteFromUnit(float component);
    static int Pack(int r, int g, int b) { return (r & 255) | (g & 255) << 8 | (b & 255) << 16; }
    static int PackedFromText(const char* text);
    static CString TextFromPacked(int packed);
};

#pragma once
// The mouse flags the views hand to picks and handles: the buttons and keys
// held during the event, with the sign bit set while Alt is down.
enum : int {
    kMouseLeft = 0x1,
    kMouseRight = 0x2,
    kMouseShift = 0x4,
    kMouseControl = 0x8,
    kMouseMiddle = 0x10,
    kMouseAlt = int(0x80000000u),
};

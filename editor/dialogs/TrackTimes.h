#pragma once
// Times of the track animation window: held in milliseconds, shown and typed
// in seconds with three decimals. Text is read exactly as decimal digits, so
// what the window shows reads back as the same milliseconds.
#include "foundation/CString.h"

// "%.3f" of ms / 1000, written from the integer so every value is exact.
CString TrackTime_ToText(int ms);
// The ceiling of the typed seconds x 1000: whole seconds x 1000 plus the first
// three fraction digits, plus 1 when a further non-zero digit follows (for a
// positive value). Text that is no number reads as 0; values beyond the int
// range are held to it, and *beyond (when given) says so.
int TrackTime_FromText(const char* text, bool* beyond = nullptr);
// Slider position (0..10000) of a time on a track of the given total: the
// ceiling of time / total x 10000; 0 for a total of 0.
int TrackTime_SliderPosition(int time, int total);
// The time of a slider position: the ceiling of total x position / 10000.
int TrackTime_FromSlider(int position, int total);

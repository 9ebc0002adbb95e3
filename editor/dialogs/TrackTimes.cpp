#include "editor/dialogs/TrackTimes.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
int Saturate(double v)
{
    if (!(v < 2147483647.0))
        return v != v ? 0 : INT_MAX;
    if (!(v > -2147483648.0))
        return INT_MIN;
    return int(v);
}
}  // namespace

CString TrackTime_ToText(int ms)
{
    const long long v = ms;
    const long long a = v < 0 ? -v : v;
    return CStringFormat("%s%lld.%03lld", v < 0 ? "-" : "", a / 1000, a % 1000);
}

namespace {
// The milliseconds of text, held to a little beyond the int range on either
// side.
long long ReadMs(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // An exponent is rare in a time; it goes through the floating reading.
    if (std::strpbrk(p, "eE")) {
        const double v = std::ceil(std::strtod(p, nullptr) * 1000.0);
        if (v != v)
            return 0;
        return v > 4e9 ? 4000000000LL : (v < -4e9 ? -4000000000LL : (long long)v);
    }
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long whole = 0;
    bool saturated = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        whole = whole * 10 + (*p++ - '0');
        if (whole > INT_MAX / 1000 + 1) {
            saturated = true;
            whole = INT_MAX / 1000 + 1;
        }
    }
    long long fraction = 0;
    bool rest = false;
    if (*p == '.') {
        ++p;
        int digits = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits) {
            if (digits < 3)
                fraction = fraction * 10 + (*p - '0');
            else if (*p != '0')
                rest = true;
        }
        // Fewer than three digits: "1.5" is 1500.
        for (; digits < 3; ++digits)
            fraction *= 10;
    }
    long long ms = whole * 1000 + fraction;
    if (rest && !negative)
        ++ms;
    if (negative)
        ms = -ms;
    if (saturated)
        return negative ? -4000000000LL : 4000000000LL;
    return ms;
}
}  // namespace

int TrackTime_FromText(const char* text, bool* beyond)
{
    if (beyond)
        *beyond = false;
    const long long ms = ReadMs(text);
    if (ms > INT_MAX || ms < INT_MIN) {
        if (beyond)
            *beyond = true;
        return ms > INT_MAX ? INT_MAX : INT_MIN;
    }
    return int(ms);
}

int TrackTime_SliderPosition(int time, int total)
{
    if (total <= 0)
        return 0;
    const float pos = std::ceil(float(time) / float(total) * 10000.0f);
    return pos < 0.0f ? 0 : (pos > 10000.0f ? 10000 : int(pos));
}

int TrackTime_FromSlider(int position, int total)
{
    return Saturate(std::ceil(double(float(total) * (float(position) / 10000.0f))));
}

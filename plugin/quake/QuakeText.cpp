#include "plugin/quake/QuakeText.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <cstring>
#include <string>
#include <limits>
#include <string>
#include <string_view>

namespace {
const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

int LastSeparator(const char* path)
{
    int last = -1;
    for (int i = 0; path[i]; ++i)
        if (path[i] == '/')
            last = i;
    return last;
}
}  // namespace

float QuakeParseFloat(const char* text)
{
    const double value = QuakeParseDouble(text);
    // Past the largest float atof's float is infinite.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(value);
}

double QuakeParseDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own beyond '-', and a second sign is no number.
    if (*p == '+' || *p == '-')
        return 0.0;
    // Most numbers in map text are small whole numbers: read those directly.
    {
        const char* q = p;
        long value = 0;
        while (*q >= '0' && *q <= '9' && q - p < 9)
            value = value * 10 + (*q++ - '0');
        if (q > p && (*q == 0 || (*q != '.' && *q != 'e' && *q != 'E' && (*q < '0' || *q > '9'))))
            return double(negative ? -value : value);
    }
    double value = 0.0;
    const auto result = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // atof answers the nearest representable extreme; only the sign of
        // such a number matters to a map.
        value = 0.0;
        const char* e = p;
        while ((*e >= '0' && *e <= '9') || *e == '.')
            ++e;
        if (*e == 'e' || *e == 'E')
            value = (e[1] == '-') ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

int QuakeParseInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long value = 0;
    const auto result = std::from_chars(p, p + std::strlen(p), value, 10);
    if (result.ec == std::errc::result_out_of_range)
        return negative ? INT_MIN : INT_MAX;
    if (negative)
        return value > (unsigned long long)INT_MAX + 1 ? INT_MIN : int(-(long long)value);
    // Flags are 32 bits, which some tools write unsigned: the compilers read
    // the same bits from either form.
    if (value <= 0xffffffffULL)
        return int(int32_t(uint32_t(value)));
    return INT_MAX;
}

namespace {
// The text after one sign, for from_chars, which takes no '+'; null for no
// text or a second sign, which is no number.
const char* AfterSign(const char* text)
{
    if (!text)
        return nullptr;
    const char* p = text + (*text == '+' || *text == '-' ? 1 : 0);
    return *p == '+' || *p == '-' ? nullptr : p;
}
}  // namespace

bool QuakeIsNumber(const char* text)
{
    const char* p = AfterSign(text);
    if (!p)
        return false;
    // Most numbers of a map are short whole numbers.
    {
        const char* q = p;
        while (*q >= '0' && *q <= '9' && q - p < 16)
            ++q;
        if (q > p && *q == 0)
            return true;
    }
    const char* end = p + std::strlen(p);
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ptr != end || p == end)
        return false;
    if (result.ec == std::errc())
        return true;
    if (result.ec != std::errc::result_out_of_range)
        return false;
    // Out of range: a number too small for a double is near enough 0, one
    // too large means nothing.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return std::fabs(strtod_l(p, nullptr, c)) < HUGE_VAL;
}

bool QuakeIsOverflowingNumber(const char* text)
{
    const char* p = AfterSign(text);
    if (!p)
        return false;
    const char* end = p + std::strlen(p);
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    return p != end && result.ptr == end && result.ec == std::errc::result_out_of_range && !QuakeIsNumber(text);
}

bool QuakeReadNumber(const char* text, double* value)
{
    // A token starts with no blank; text that does is read the long way.
    if (!text || text != SkipBlanks(text)) {
        *value = QuakeParseDouble(text);
        return QuakeIsNumber(text);
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == '+' || *p == '-') {
        *value = 0.0;
        return false;
    }
    // Short whole numbers, as QuakeParseDouble reads them directly; with
    // anything but their end after them they are no number.
    {
        const char* q = p;
        long whole = 0;
        while (*q >= '0' && *q <= '9' && q - p < 9)
            whole = whole * 10 + (*q++ - '0');
        if (q > p && (*q == 0 || (*q != '.' && *q != 'e' && *q != 'E' && (*q < '0' || *q > '9')))) {
            *value = double(negative ? -whole : whole);
            return *q == 0;
        }
    }
    // Decimals of up to 15 digits, as maps write them: the digits and the
    // power of ten are exact doubles, so their quotient is the correctly
    // rounded value the general reading gives.
    {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* q = p;
        unsigned long long digits = 0;
        int count = 0;
        while (*q >= '0' && *q <= '9' && count < 16) {
            digits = digits * 10 + unsigned(*q++ - '0');
            ++count;
        }
        if (count > 0 && *q == '.') {
            const char* fraction = ++q;
            while (*q >= '0' && *q <= '9' && count < 16) {
                digits = digits * 10 + unsigned(*q++ - '0');
                ++count;
            }
            const int places = int(q - fraction);
            if (places > 0 && *q == 0 && count <= 15) {
                const double read = double(digits) / kPowersOfTen[places];
                *value = negative ? -read : read;
                return true;
            }
        }
    }
    const char* end = p + std::strlen(p);
    double read = 0.0;
    const auto result = std::from_chars(p, end, read, std::chars_format::general);
    bool number = false;
    if (result.ptr == end && p != end) {
        if (result.ec == std::errc()) {
            number = true;
        } else if (result.ec == std::errc::result_out_of_range) {
            static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
            number = std::fabs(strtod_l(p, nullptr, c)) < HUGE_VAL;
        }
    }
    if (result.ec == std::errc::result_out_of_range) {
        // As QuakeParseDouble: only the sign of the exponent matters.
        read = 0.0;
        const char* e = p;
        while ((*e >= '0' && *e <= '9') || *e == '.')
            ++e;
        if (*e == 'e' || *e == 'E')
            read = (e[1] == '-') ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        *value = 0.0;
        return number;
    }
    *value = negative ? -read : read;
    return number;
}

bool QuakeIsInteger(const char* text)
{
    if (!text)
        return false;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    if (!*p)
        return false;
    for (const char* d = p; *d; ++d)
        if (*d < '0' || *d > '9')
            return false;
    // Flags are 32 bits, which some tools write unsigned.
    unsigned long long value = 0;
    const auto result = std::from_chars(p, p + std::strlen(p), value, 10);
    if (result.ec != std::errc())
        return false;
    return negative ? value <= (unsigned long long)INT_MAX + 1 : value <= 0xffffffffULL;
}

bool QuakeReadInteger(const char* text, int* value)
{
    // Anything but a sign and digits is read the long way.
    const char* p = text;
    if (p && (*p == '+' || *p == '-'))
        ++p;
    const char* d = p;
    while (d && *d >= '0' && *d <= '9' && d - p < 18)
        ++d;
    if (!text || d == p || *d) {
        *value = QuakeParseInt(text);
        return QuakeIsInteger(text);
    }
    const bool negative = *text == '-';
    unsigned long long magnitude = 0;
    for (const char* q = p; q < d; ++q)
        magnitude = magnitude * 10 + unsigned(*q - '0');
    // As QuakeParseInt: 32 bits written unsigned give their bits.
    if (negative)
        *value = magnitude > (unsigned long long)INT_MAX + 1 ? INT_MIN : int(-(long long)magnitude);
    else
        *value = magnitude <= 0xffffffffULL ? int(int32_t(uint32_t(magnitude))) : INT_MAX;
    // Flags are 32 bits, which some tools write unsigned.
    return negative ? magnitude <= (unsigned long long)INT_MAX + 1 : magnitude <= 0xffffffffULL;
}

bool QuakeIsThreeNumbers(const char* text)
{
    if (!text)
        return false;
    std::string word;
    int count = 0;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == 0) {
            if (!word.empty()) {
                if (++count > 3 || !QuakeIsNumber(word.c_str()))
                    return false;
                word.clear();
            }
            if (*p == 0)
                break;
            continue;
        }
        word += *p;
    }
    return count == 3;
}

void QuakeAppendFloat(std::string& out, float v)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(v), std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

namespace {
template <class T>
void AppendShortest(std::string& out, T v)
{
    if (!std::isfinite(v))
        v = 0;
    // Adding zero turns -0 into 0: no tool needs the sign of nothing.
    v += T(0);
    if (v == std::trunc(v) && std::fabs(v) < T(1e15)) {
        QuakeAppendInt(out, (long long)v);
        return;
    }
    // Eighths are what moves on the finer grids make of whole-number maps;
    // their shortest text is the whole part and the eighth's digits, as long
    // as the number's spacing leaves no shorter text that reads back to it.
    // From 2^17 on, a float's spacing lets a text of two places read back
    // to an eighth (0.88 to 0.875).
    constexpr T kEighthsBelow = sizeof(T) == sizeof(float) ? T(131072) : T(1e9);
    const T eighths = v * T(8);
    if (std::fabs(v) < kEighthsBelow && eighths == std::trunc(eighths)) {
        static const char* const kFraction[8] = {"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
        long long e = (long long)eighths;
        if (e < 0) {
            out += '-';
            e = -e;
        }
        QuakeAppendInt(out, e / 8);
        out += kFraction[e % 8];
        return;
    }
    // A few decimal places (what a move by 0.3 or a typed 0.1 makes): the
    // fewest places whose digits, divided back, give the number exactly, as
    // reading that text would; below 1e9 no two texts of so few places read
    // back to one double, so this is the shortest text, without its cost.
    if (sizeof(T) == sizeof(double) && std::fabs(v) < T(1e9)) {
        double scale = 1;
        for (int places = 1; places <= 4; ++places) {
            scale *= 10;
            const double n = std::round(double(v) * scale);
            if (n / scale != double(v))
                continue;
            char digits[32];
            const auto r = std::to_chars(digits, digits + sizeof digits, (long long)std::fabs(n));
            std::string_view d(digits, size_t(r.ptr - digits));
            if (n < 0)
                out += '-';
            if (d.size() <= size_t(places)) {
                out += "0.";
                out.append(size_t(places) - d.size(), '0');
                out.append(d);
            } else {
                out.append(d.substr(0, d.size() - size_t(places)));
                out += '.';
                out.append(d.substr(d.size() - size_t(places)));
            }
            return;
        }
    }
    // The fixed notation of the tiniest double needs some 330 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}
}  // namespace

void QuakeAppendShortest(std::string& out, double v) { AppendShortest(out, v); }

void QuakeAppendShortest(std::string& out, float v) { AppendShortest(out, v); }

void QuakeAppendInt(std::string& out, long long v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

CString QuakeReplaceExtension(const char* path, const char* ext)
{
    std::string text = path ? path : "";
    const int sep = LastSeparator(text.c_str());
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && int(dot) > sep)
        text.resize(dot);
    text += '.';
    text += ext ? ext : "";
    return CString(text);
}

CString QuakeFileName(const char* path)
{
    if (!path)
        return CString();
    return CString(path + (LastSeparator(path) + 1));
}

CString QuakeFolderOf(const char* path)
{
    if (!path)
        return CString();
    const int sep = LastSeparator(path);
    return sep < 0 ? CString() : CString(path, sep);
}

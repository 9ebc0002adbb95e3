/*
 * Implements CString's out-of-line members over std::string. Comparisons treat a null argument as
 * empty, and formatting is printf-style of any length. Substring, search, replace, case and trim
 * operations clamp or reject out-of-range positions instead of throwing.
 */
#include "foundation/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

int CString::Compare(const char* s) const { return m_s.compare(s ? s : ""); }

int CString::CompareNoCase(const char* s) const { return strcasecmp(m_s.c_str(), s ? s : ""); }

void CString::FormatV(const char* fmt, va_list args)
{
    va_list copy;
    // A va_list may be walked only once, so a copy measures the length and the original fills the
    // buffer.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A formatting error leaves the string empty.
    if (n < 0) {
        m_s.clear();
        return;
    }
    // One extra byte holds vsnprintf's terminator, which the resize drops: "%d" with 42 measures
    // 2, writes into 3 bytes and keeps 2.
    std::string out(size_t(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(size_t(n));
    m_s = std::move(out);
}

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const char* fmt, ...)
{
    CString tail;
    va_list args;
    va_start(args, fmt);
    tail.FormatV(fmt, args);
    va_end(args);
    m_s += tail.m_s;
}

CString CStringFormat(const char* fmt, ...)
{
    CString s;
    va_list args;
    va_start(args, fmt);
    s.FormatV(fmt, args);
    va_end(args);
    return s;
}

CString CString::Left(int n) const { return CString(m_s.substr(0, size_t(std::clamp(n, 0, GetLength())))); }

CString CString::Right(int n) const
{
    // Counts beyond either end are clamped: Right(10) on "abc" gives "abc".
    n = std::clamp(n, 0, GetLength());
    return CString(m_s.substr(m_s.size() - size_t(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int n) const
{
    first = std::clamp(first, 0, GetLength());
    // n is clamped to what follows first: Mid(1, 10) on "abc" gives "bc".
    n = std::clamp(n, 0, GetLength() - first);
    return CString(m_s.substr(size_t(first), size_t(n)));
}

int CString::Find(char c, int start) const
{
    if (start < 0 || start > GetLength()) return -1;
    size_t p = m_s.find(c, size_t(start));
    return p == std::string::npos ? -1 : int(p);
}

int CString::Find(const char* s, int start) const
{
    if (!s || start < 0 || start > GetLength()) return -1;
    size_t p = m_s.find(s, size_t(start));
    return p == std::string::npos ? -1 : int(p);
}

int CString::ReverseFind(char c) const
{
    size_t p = m_s.rfind(c);
    return p == std::string::npos ? -1 : int(p);
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& c : m_s)
        if (c == from) { c = to; ++n; }
    return n;
}

int CString::Replace(const char* from, const char* to)
{
    // An empty pattern would match everywhere, so nothing is replaced.
    if (!from || !*from) return 0;
    std::string f(from), t(to ? to : "");
    int n = 0;
    // The next search starts after the inserted text, so a replacement containing the pattern is
    // not rescanned: "a" to "aa" on "aa" gives "aaaa" and answers 2.
    for (size_t p = m_s.find(f); p != std::string::npos; p = m_s.find(f, p + t.size())) {
        m_s.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

void CString::MakeLower()
{
    // The cast to unsigned char keeps bytes from 0x80 up valid arguments for tolower.
    for (char& c : m_s) c = char(tolower((unsigned char)c));
}

void CString::MakeUpper()
{
    for (char& c : m_s) c = char(toupper((unsigned char)c));
}

void CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && isspace((unsigned char)m_s[i])) ++i;
    m_s.erase(0, i);
}

void CString::TrimRight()
{
    while (!m_s.empty() && isspace((unsigned char)m_s.back())) m_s.pop_back();
}

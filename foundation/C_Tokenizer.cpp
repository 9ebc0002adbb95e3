/*
 * Splits a script into tokens: runs of bytes between separators, or double-quoted strings. Block
 * and line comments are skipped, and newlines are counted in m_line. The script is copied into an
 * inline buffer when short enough, otherwise onto the heap, and it ends in a zero byte that stops
 * every scan. GetToken replays the last token when m_unget is set. SaveState and RestoreState
 * record positions as offsets, so those positions can be rebased onto whatever script is loaded at
 * restore time.
 */
#include "foundation/C_Tokenizer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Control bytes, the blank and every byte from 0x80 up separate tokens.
bool IsSeparator(char c) { return c != 0 && static_cast<signed char>(c) <= 0x20; }

}  // namespace

C_Tokenizer::C_Tokenizer() = default;

C_Tokenizer::C_Tokenizer(const C_Tokenizer& src) { CopyFrom(src); }

C_Tokenizer& C_Tokenizer::operator=(const C_Tokenizer& src)
{
    // CopyFrom frees this tokenizer's script first, so copying onto itself would read freed bytes.
    if (this != &src)
        CopyFrom(src);
    return *this;
}

C_Tokenizer::~C_Tokenizer() = default;

// The copy gets its own script bytes, so it never reads the source's store.
void C_Tokenizer::CopyFrom(const C_Tokenizer& src)
{
    FreeScript();
    m_unget = src.m_unget;
    m_token = src.m_token;
    m_line = src.m_line;
    m_numBytes = 0;
    // The copy starts with no saved state.
    m_saved = Saved();
    // If allocation fails the copy has no script, and its GetToken answers false.
    if (src.m_script && AllocScript(src.m_numBytes)) {
        // Copies the zero terminator too.
        std::memcpy(m_script, src.m_script, size_t(src.m_numBytes) + 1);
        m_numBytes = src.m_numBytes;
        // The cursor keeps the same offset into the new bytes.
        m_cursor = m_script + (src.m_cursor - src.m_script);
    }
}

bool C_Tokenizer::AllocScript(int len)
{
    // Short texts use the inline buffer and need no allocation.
    if (len <= kInlineSize) {
        m_script = m_inline;
        return true;
    }
    // nothrow new answers null on failure, which is returned as false.
    m_heap.reset(new (std::nothrow) char[size_t(len) + 1]);
    m_script = m_heap.get();
    return m_script != nullptr;
}

bool C_Tokenizer::InitParsing(const char* text, int len)
{
    if (!text)
        text = "";
    if (len < 0)
        len = int(std::strlen(text));
    // The text may lie in this tokenizer's own store; keep it until copied.
    std::unique_ptr<char[]> old = std::move(m_heap);
    char* oldInline = nullptr;
    // AllocScript may hand back this same inline buffer, so text lying inside it is first copied
    // aside.
    if (text >= m_inline && text < m_inline + sizeof(m_inline)) {
        oldInline = new (std::nothrow) char[size_t(len) + 1];
        if (!oldInline) {
            m_script = nullptr;
            return false;
        }
        std::memcpy(oldInline, text, size_t(len));
        text = oldInline;
    }
    // Any old heap block is still held in old, so text pointing into it stays readable until the
    // copy below; it is freed on return.
    m_script = nullptr;
    m_cursor = m_tokenStart = m_tokenEnd = nullptr;
    m_numBytes = 0;
    bool ok = AllocScript(len);
    if (ok) {
        std::memmove(m_script, text, size_t(len));
        m_script[len] = '\0';
        m_cursor = m_tokenStart = m_tokenEnd = m_script;
        m_numBytes = len;
        m_line = 0;
    }
    delete[] oldInline;
    return ok;
}

void C_Tokenizer::AdoptScript(std::unique_ptr<char[]> text, int len)
{
    // A null text or a negative length leaves an empty script.
    if (!text || len < 0) {
        InitParsing("", 0);
        return;
    }
    m_heap = std::move(text);
    m_script = m_heap.get();
    // The terminator is written at index len, so the adopted block must hold len + 1 bytes.
    m_script[len] = '\0';
    m_cursor = m_tokenStart = m_tokenEnd = m_script;
    m_numBytes = len;
    m_line = 0;
}

void C_Tokenizer::RestartParsing()
{
    m_token.Empty();
    m_cursor = m_script;
    m_line = 0;
}

void C_Tokenizer::FreeScript()
{
    m_heap.reset();
    m_script = nullptr;
    m_cursor = m_tokenStart = m_tokenEnd = nullptr;
}

int C_Tokenizer::GetByteOffset() const { return m_script && m_cursor ? int(m_cursor - m_script) : 0; }

void C_Tokenizer::SkipSeparators()
{
    // Stops at the terminator, since a zero byte is not a separator.
    while (IsSeparator(*m_cursor)) {
        if (*m_cursor == '\n')
            ++m_line;
        ++m_cursor;
    }
}

void C_Tokenizer::ReadPlain()
{
    m_tokenStart = m_cursor;
    const char* start = m_cursor;
    while (*m_cursor && !IsSeparator(*m_cursor))
        ++m_cursor;
    m_token = CString(start, int(m_cursor - start));
    m_tokenEnd = m_cursor;
}

// A backslash before a quote or a backslash is dropped; newlines are counted
// and left out. An unterminated quote ends at the end of input.
void C_Tokenizer::ReadQuoted()
{
    m_tokenStart = m_cursor;
    ++m_cursor;
    std::string text;
    while (*m_cursor) {
        char c = *m_cursor;
        if (c == '"') {
            ++m_cursor;
            break;
        }
        if (c == '\\' && (m_cursor[1] == '"' || m_cursor[1] == '\\')) {
            text += m_cursor[1];
            m_cursor += 2;
            continue;
        }
        if (c == '\n')
            ++m_line;
        else
            text += c;
        ++m_cursor;
    }
    m_token = CString(std::move(text));
    m_tokenEnd = m_cursor;
}

bool C_Tokenizer::GetToken(CString& out)
{
    // An ungot token is answered again without moving the cursor.
    if (m_unget) {
        m_unget = false;
        out = m_token;
        return true;
    }
    out.Empty();
    m_token.Empty();
    // No script or nothing left: out and m_token are already empty.
    if (!m_script || !m_cursor || !*m_cursor)
        return false;
    for (;;) {
        SkipSeparators();
        if (!*m_cursor)
            return false;
        if (m_cursor[0] == '/' && m_cursor[1] == '*') {
            // The search starts at the opening '/', so "/*/" closes itself.
            const char* p = m_cursor + 1;
            while (*p && !(p[0] == '*' && p[1] == '/')) {
                if (*p == '\n')
                    ++m_line;
                ++p;
            }
            // An unclosed block comment eats the rest of the script and ends the scan.
            if (!*p) {
                m_cursor = p;
                return false;
            }
            m_cursor = p + 2;
            continue;
        }
        if (m_cursor[0] == '/' && m_cursor[1] == '/') {
            const char* newline = std::strchr(m_cursor, '\n');
            if (!newline) {
                // A line comment on the last line runs to the terminator.
                m_cursor += std::strlen(m_cursor);
                return false;
            }
            ++m_line;
            m_cursor = newline + 1;
            continue;
        }
        break;
    }
    if (*m_cursor == '"')
        ReadQuoted();
    else
        ReadPlain();
    out = m_token;
    return true;
}

bool C_Tokenizer::FindToken(const char* text)
{
    CString token;
    // Consumes tokens up to and including the match; without a match the cursor is left at the
    // end.
    while (GetToken(token))
        if (token == text)
            return true;
    return false;
}

bool C_Tokenizer::FindTokeni(const char* text)
{
    CString token;
    while (GetToken(token))
        if (token.CompareNoCase(text ? text : "") == 0)
            return true;
    return false;
}

bool C_Tokenizer::IsNextToken(const char* text)
{
    CString token;
    // The token is consumed even when it does not match.
    return GetToken(token) && token == text;
}

bool C_Tokenizer::IsNextTokeni(const char* text)
{
    CString token;
    return GetToken(token) && token.CompareNoCase(text ? text : "") == 0;
}

void C_Tokenizer::Skip(int n)
{
    CString token;
    // Stops early when the script runs out.
    for (int i = 0; i < n; ++i)
        if (!GetToken(token))
            return;
}

bool C_Tokenizer::GetFloat(float* out)
{
    CString token;
    if (!GetToken(token))
        return false;
    *out = float(std::atof(token));
    // atof gives 0 for text that is not a number, and true is still answered.
    return true;
}

bool C_Tokenizer::GetInt(int* out)
{
    CString token;
    if (!GetToken(token))
        return false;
    *out = std::atoi(token);
    return true;
}

void C_Tokenizer::SaveState()
{
    m_saved.valid = true;
    m_saved.unget = m_unget;
    // Positions are kept as offsets so RestoreState can rebase them; a null token pointer is
    // stored as -1.
    m_saved.cursor = GetByteOffset();
    m_saved.token = m_token;
    m_saved.line = m_line;
    m_saved.numBytes = m_numBytes;
    m_saved.tokenStart = m_script && m_tokenStart ? int(m_tokenStart - m_script) : -1;
    m_saved.tokenEnd = m_script && m_tokenEnd ? int(m_tokenEnd - m_script) : -1;
}

// Offsets are clamped to the script now loaded, so a restore after the text
// was replaced reads inside the new script instead of freed memory.
void C_Tokenizer::RestoreState()
{
    if (!m_saved.valid)
        return;
    m_unget = m_saved.unget;
    m_token = m_saved.token;
    m_line = m_saved.line;
    // Without a script only the token, the line and the unget flag come back.
    if (!m_script)
        return;
    auto at = [this](int offset) -> const char* {
        if (offset < 0)
            return nullptr;
        // A saved cursor of 500 on a 100-byte script lands on the terminator at offset 100.
        return m_script + (offset > m_numBytes ? m_numBytes : offset);
    };
    m_cursor = at(m_saved.cursor);
    m_tokenStart = at(m_saved.tokenStart);
    m_tokenEnd = at(m_saved.tokenEnd);
}

#pragma once
// Splits a script held in memory into whitespace-separated tokens, skipping
// // and /* */ comments and returning double-quoted strings as one token.
// Counts lines, pushes back one token, saves and restores one position.
#include <memory>

#include "foundation/CString.h"

class C_Tokenizer {
public:
    C_Tokenizer();
    C_Tokenizer(const C_Tokenizer& src);
    C_Tokenizer& operator=(const C_Tokenizer& src);
    virtual ~C_Tokenizer();

    // len -1: the length of the zero-terminated text. False only when memory
    // for a long script is lacking.
    bool InitParsing(const char* text, int len);
    // The same for a script of len bytes in a block of len + 1 that the
    // tokenizer takes over instead of copying (the last byte becomes the
    // terminator).
    void AdoptScript(std::unique_ptr<char[]> text, int len);
    void RestartParsing();
    void FreeScript();

    bool GetToken(CString& out);
    void UngetToken() { m_unget = true; }
    const char* GetTokenStart() const { return m_tokenStart; }
    const char* GetTokenEnd() const { return m_tokenEnd; }
    int GetLine() const { return m_line + 1; }
    int GetByteOffset() const;
    int GetNumBytes() const { return m_numBytes; }

    bool FindToken(const char* text);
    bool FindTokeni(const char* text);
    bool IsNextToken(const char* text);
    bool IsNextTokeni(const char* text);
    void Skip(int n);
    bool GetFloat(float* out);
    bool GetInt(int* out);

    void SaveState();
    void RestoreState();

private:
    static constexpr int kInlineSize = 256;

    // The saved position is kept as offsets so that it can never point into
    // a script that has been replaced or freed.
    struct Saved {
        bool valid = false;
        bool unget = false;
        int cursor = 0;
        CString token;
        int line = 0;
        int numBytes = 0;
        int tokenStart = -1;
        int tokenEnd = -1;
    };

    void CopyFrom(const C_Tokenizer& src);
    bool AllocScript(int len);
    void SkipSeparators();
    void ReadQuoted();
    void ReadPlain();

    char m_inline[kInlineSize + 1] = {};
    bool m_unget = false;
    char* m_script = nullptr;
    std::unique_ptr<char[]> m_heap;
    const char* m_cursor = nullptr;
    CString m_token;
    int m_line = 0;
    int m_numBytes = 0;
    const char* m_tokenStart = nullptr;
    const char* m_tokenEnd = nullptr;
    Saved m_saved;
};

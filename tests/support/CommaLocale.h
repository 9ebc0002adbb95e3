#pragma once
// Switches LC_NUMERIC to a locale whose decimal separator is a comma, so tests
// can show that number text never depends on the user's locale. When no such
// locale is installed, one is compiled from the system's locale sources into a
// private folder, kept for the user's later tests. The previous locale comes
// back when the guard ends.
#include <string>

class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when no comma locale could be had (the test should skip).
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    std::string m_folder;
    bool m_active = false;
};

#pragma once
// A private folder for file tests, removed with everything in it, and a guard
// that puts the process-wide path prefixes and file-system base back.
#include <string>

#include "foundation/OSPaths.h"

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Native(const std::string& relative) const { return m_path + "/" + relative; }
    // Writes bytes to relative, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    void MakeFolder(const std::string& relative) const;
    // Makes this folder prefix 9 and the file-system base "9:".
    void UseAsStartFolder() const;

private:
    std::string m_path;
};

class PrefixGuard {
public:
    PrefixGuard();
    ~PrefixGuard();

private:
    std::string m_text[OS_PREFIX_COUNT];
    bool m_set[OS_PREFIX_COUNT];
    std::string m_base;
};

#pragma once
// What every fuzz target shares, set up once per process: prompts answered
// at once and console text dropped, so nothing waits or prints per input; a
// private start folder whose "base" holds the shipped game types of Quake,
// Quake 2 and Quake 3, served by the plug-in's real games.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class COrvexDoc;
class CQuakeGame;

class FuzzHost {
public:
    static constexpr int kGameCount = 3;

    // Made on first use; the folder goes when the process ends.
    static FuzzHost& Get();

    // gameIndex: 0 Quake, 1 Quake 2, 2 Quake 3. A document bound to that
    // game, as a new document is; null if binding fails.
    std::unique_ptr<COrvexDoc> NewDoc(int gameIndex);
    CQuakeGame* Game(int gameIndex);
    // The native path a game's leak trace is read from (empty: none).
    void SetPointFilePath(int gameIndex, const std::string& nativePath);

    // Writes bytes to a file of the private folder and answers its native path.
    std::string WriteFile(const std::string& name, const uint8_t* data, size_t size);
    const std::string& Folder() const { return m_folder; }

    ~FuzzHost();
    FuzzHost(const FuzzHost&) = delete;
    FuzzHost& operator=(const FuzzHost&) = delete;

private:
    FuzzHost();
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::string m_folder;
};

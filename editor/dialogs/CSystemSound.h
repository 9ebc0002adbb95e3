#pragma once
// The system sounds the dialogs play without waiting ("SystemAsterisk",
// "SystemExclamation"). The desktop has no named sounds: the exclamation
// beeps, the asterisk is silent. Tests install a player that records.
#include <functional>

class CSystemSound {
public:
    using Player = std::function<void(const char* alias)>;

    static void Play(const char* alias);
    // Installs a player (empty: the default) and returns the previous one.
    static Player SetPlayer(Player player);
};

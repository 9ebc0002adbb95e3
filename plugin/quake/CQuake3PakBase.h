#pragma once
// Empty second base of the Quake 3 archive sources, so a game can tell them
// apart from other sources.
class CQuake3PakBase {
public:
    virtual ~CQuake3PakBase() = default;
};

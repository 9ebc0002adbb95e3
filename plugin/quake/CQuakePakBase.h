#pragma once
// Empty second base shared by the Quake archive sources, so a game can tell
// them apart from other sources.
class CQuakePakBase {
public:
    virtual ~CQuakePakBase() = default;
};

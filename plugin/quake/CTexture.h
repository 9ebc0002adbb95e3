#pragma once
// Second base of every texture class: the handle a texture passes to its
// source's pixel operations.
class CTexture {
public:
    virtual ~CTexture() = default;
};

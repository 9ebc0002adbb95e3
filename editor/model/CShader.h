#pragma once
// The editor's abstract texture. Every texture a game offers is a plug-in class
// derived from it; the editor asks only for names, size, whether it belongs in
// the texture view, and a renderer texture to bind.
#include <cstddef>

struct RTex_s;

class CShader {
public:
    CShader() = default;
    // A copy would duplicate the list links.
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // slot 0
    virtual ~CShader();
    // slots 1-7
    virtual RTex_s* GetGLTexture() = 0;
    virtual void ReleaseGLTexture() = 0;
    virtual bool IsDisplayable() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetDisplayName() = 0;
    virtual void GetSize(int* width, int* height) = 0;
    virtual int GetNumBytes() = 0;
    // slot 8: an object behind the shader; null in the base.
    virtual void* Root();

    bool IsSelected() const { return selected; }
    void SetSelected(bool on) { selected = on; }

    // Own links (next before prev) and the list that links it, reached by
    // CLinkedList<CShader>.
    CShader* next = nullptr;
    CShader* prev = nullptr;
    const void* inList = nullptr;
    // True while the shader is the document's current shader.
    bool selected = false;
};

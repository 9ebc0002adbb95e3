#pragma once
// Definitions of the class-level allocation functions of the SDK classes:
// plain allocation on the editor's heap, so that an object made in one module
// can be freed by the other through its virtual destructor.
#include <new>

#define ORVEX_SDK_ALLOCATION(Class)                                                   \
    void* Class::operator new(std::size_t size) { return ::operator new(size); }      \
    void* Class::operator new[](std::size_t size) { return ::operator new[](size); }  \
    void Class::operator delete(void* block) noexcept { ::operator delete(block); }   \
    void Class::operator delete[](void* block) noexcept { ::operator delete[](block); }

#pragma once
// A plain key/value pair of an entity, as a map-text importer hands keys over.
#include <cstddef>

#include "foundation/CLLObject.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CEntKey : public CLLObject {
public:
    CEntKey() = default;
    ~CEntKey() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // A null text changes nothing.
    void SetName(const char* text);
    void SetDisplayName(const char* text);
    // A null or empty text gives an empty value.
    void SetKeyValue(const char* text);

    const char* GetName() const { return m_name; }
    const char* GetDisplayName() const { return m_displayName; }
    const char* StringForKey() const { return m_value; }
    // The value read as a number; text that holds no number gives zero.
    int IntForKey() const;
    float FloatForKey() const;
    vec3 VecForKey() const;

    CEntKey* Clone() const;

private:
    CString m_name;
    CString m_displayName;
    CString m_value;
};

#pragma once
// One named, typed property of a map object or an entity definition. The
// value is always held as text; the typed accessors format and parse it with
// the C locale's rules, so files and panels read the same everywhere.
#include <cstddef>

#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CObjProp : public CLLObject {
public:
    // Type codes: how editors present and edit the value.
    static constexpr int integer = 1;
    static constexpr int floatnum = 2;
    static constexpr int string = 3;
    static constexpr int vector = 4;
    static constexpr int facing = 5;
    static constexpr int color = 6;
    static constexpr int script = 7;

    CObjProp() = default;
    // Unlinked, list item -1, then Copy(src).
    CObjProp(const CObjProp& src);
    // Copy(src); the target keeps its links and list item.
    CObjProp& operator=(const CObjProp& src);
    ~CObjProp() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // First property whose name equals name ignoring case; null for a null or
    // empty name. The list's cursor is left on the match.
    static CObjProp* FindProp(CLinkedList<CObjProp>* list, const char* name);

    void Copy(const CObjProp& src);
    void Inherit(const CObjProp& src);
    // Takes ownership; replaces the first choice with exactly the same value
    // text in place, otherwise appends.
    void AddChoice(CObjProp* choice);
    CLinkedList<CObjProp>* GetChoices() { return &m_choices; }
    const CLinkedList<CObjProp>* GetChoices() const { return &m_choices; }

    void SetValue(CObjProp* other);
    const char* GetString() const { return m_value; }
    void SetString(const char* text);
    const char* GetName() const { return m_name; }
    void SetName(const char* text);
    const char* GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const char* text);
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    bool GetSubType() const { return m_subType; }
    void SetSubType(bool oneOf) { m_subType = oneOf; }
    int GetListItem() const { return m_listItem; }
    void SetListItem(int item) { m_listItem = item; }

    // Getters parse the leading number(s) of the text; text that is not a
    // number gives 0 (and missing vector components 0).
    int GetInt() const;
    void SetInt(int value);
    float GetFloat() const;
    // The shortest text that reads back to the same value ("1.5", "12").
    void SetFloat(float value);
    void SetDouble(double value);
    vec3 GetVector() const;
    void SetVector(const vec3& value);

private:
    CString m_value;
    CString m_name;
    CString m_displayName;
    int m_type = string;
    int m_listItem = -1;
    bool m_subType = false;
    CLinkedList<CObjProp> m_choices{true};
};

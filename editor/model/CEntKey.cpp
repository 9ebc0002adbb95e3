/*
 * Holds one entity key's name, display name and value as text, and reads the value with sscanf as
 * an int, a float or a vector, giving zero where no number is found. Clone copies all three texts
 * into a new key.
 */
#include "editor/model/CEntKey.h"

#include <cstdio>

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CEntKey)

CEntKey::~CEntKey() = default;

void CEntKey::SetName(const char* text)
{
    if (text)
        m_name = text;
}

void CEntKey::SetDisplayName(const char* text)
{
    if (text)
        m_displayName = text;
}

void CEntKey::SetKeyValue(const char* text) { m_value = text ? text : ""; }

int CEntKey::IntForKey() const
{
    int value = 0;
    return std::sscanf(m_value, "%d", &value) == 1 ? value : 0;
}

float CEntKey::FloatForKey() const
{
    float value = 0;
    return std::sscanf(m_value, "%f", &value) == 1 ? value : 0.0f;
}

vec3 CEntKey::VecForKey() const
{
    float v[3] = {0, 0, 0};
    // Components the text lacks stay 0: "16 32" gives (16, 32, 0).
    std::sscanf(m_value, "%f %f %f", &v[0], &v[1], &v[2]);
    return vec3(v[0], v[1], v[2]);
}

CEntKey* CEntKey::Clone() const
{
    auto* key = new CEntKey;
    key->m_name = m_name;
    key->m_displayName = m_displayName;
    key->m_value = m_value;
    return key;
}

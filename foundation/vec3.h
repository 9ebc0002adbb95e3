#pragma once
// Three-component single-precision vector. A fourth float follows z so that
// arrays of vec3 step 16 bytes (the renderer reads vertex arrays with that
// stride); no operation reads it, files hold only x, y, z, and every
// constructor sets it to 0 so that whatever is written from memory is
// reproducible byte for byte.
#include <cmath>

struct vec3 {
    float x, y, z;
    float pad;

    constexpr vec3() : x(0), y(0), z(0), pad(0) {}
    constexpr vec3(float ax, float ay, float az) : x(ax), y(ay), z(az), pad(0) {}

    vec3 operator+(const vec3& v) const { return vec3(x + v.x, y + v.y, z + v.z); }
    vec3 operator-(const vec3& v) const { return vec3(x - v.x, y - v.y, z - v.z); }
    vec3& operator+=(const vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    vec3& operator-=(const vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    vec3 operator*(float s) const { return vec3(x * s, y * s, z * s); }
    vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    vec3 operator/(float s) const { const float r = 1.0f / s; return vec3(x * r, y * r, z * r); }
    vec3& operator/=(float s) { const float r = 1.0f / s; x *= r; y *= r; z *= r; return *this; }
    vec3 operator-() const { return vec3(-x, -y, -z); }

    // Componentwise product and quotient (not dot products).
    vec3 operator*(const vec3& v) const { return vec3(x * v.x, y * v.y, z * v.z); }
    vec3 operator/(const vec3& v) const { return vec3(x / v.x, y / v.y, z / v.z); }
    vec3 operator+(float s) const { return vec3(x + s, y + s, z + s); }
    vec3 operator-(float s) const { return vec3(x - s, y - s, z - s); }

    float length_squared() const { return x * x + y * y + z * z; }
    float length() const
    {
        const float l2 = length_squared();
        return l2 > 0 ? l2 * (1.0f / std::sqrt(l2)) : 0.0f;
    }
    vec3& normalize()
    {
        const float l2 = length_squared();
        if (l2 > 0) {
            const float r = 1.0f / std::sqrt(l2);
            x *= r; y *= r; z *= r;
        }
        return *this;
    }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    static const vec3 zero;
    static const vec3 bogus_max;  // start of a bounds minimum; minimum of empty bounds
    static const vec3 bogus_min;  // start of a bounds maximum; maximum of empty bounds
};

inline constexpr vec3 vec3::zero{0.0f, 0.0f, 0.0f};
inline constexpr vec3 vec3::bogus_max{999999.0f, 999999.0f, 999999.0f};
inline constexpr vec3 vec3::bogus_min{-999999.0f, -999999.0f, -999999.0f};

inline constexpr vec3 sysAxisX{1.0f, 0.0f, 0.0f};
inline constexpr vec3 sysAxisY{0.0f, 1.0f, 0.0f};
inline constexpr vec3 sysAxisZ{0.0f, 0.0f, 1.0f};

static_assert(sizeof(vec3) == 16, "arrays of vec3 step four floats");

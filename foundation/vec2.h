#pragma once
// Two-component single-precision vector: two floats in memory and in files.
#include <cmath>

struct vec2 {
    float x, y;

    constexpr vec2() : x(0), y(0) {}
    constexpr vec2(float ax, float ay) : x(ax), y(ay) {}

    vec2 operator+(const vec2& v) const { return vec2(x + v.x, y + v.y); }
    vec2 operator-(const vec2& v) const { return vec2(x - v.x, y - v.y); }
    vec2& operator+=(const vec2& v) { x += v.x; y += v.y; return *this; }
    vec2& operator-=(const vec2& v) { x -= v.x; y -= v.y; return *this; }
    vec2 operator*(float s) const { return vec2(x * s, y * s); }
    vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // One reciprocal and two multiplications, as every scalar division here.
    vec2 operator/(float s) const { const float r = 1.0f / s; return vec2(x * r, y * r); }
    vec2& operator/=(float s) { const float r = 1.0f / s; x *= r; y *= r; return *this; }
    vec2 operator-() const { return vec2(-x, -y); }

    float length_squared() const { return x * x + y * y; }
    float length() const
    {
        const float l2 = length_squared();
        return l2 > 0 ? l2 * (1.0f / std::sqrt(l2)) : 0.0f;
    }
    vec2& normalize()
    {
        const float l2 = length_squared();
        if (l2 > 0) {
            const float r = 1.0f / std::sqrt(l2);
            x *= r; y *= r;
        }
        return *this;
    }

    float& operator[](int i) { return i == 0 ? x : y; }
    const float& operator[](int i) const { return i == 0 ? x : y; }
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    static const vec2 zero;
};

inline constexpr vec2 vec2::zero{0.0f, 0.0f};

static_assert(sizeof(vec2) == 8, "vec2 is two floats in memory and in files");

#pragma once
// Rotation quaternion w + xi + yj + zk, stored x, y, z, w. It has no member
// operations: the free functions in Math.h work on it.

struct quat {
    float x, y, z, w;

    constexpr quat() : x(0), y(0), z(0), w(0) {}
    constexpr quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

static_assert(sizeof(quat) == 16);

#include "editor/model/COrientation.h"

#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;

float WrapOnce(float degrees)
{
    if (degrees > 360.0f)
        degrees -= 360.0f;
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees;
}
}  // namespace

COrientation::COrientation()
{
    m_rotation = quat(0.0f, 0.0f, 0.0f, 1.0f);
    m_matrix = mat3x3::identity;
    make_vecs();
}

COrientation::~COrientation() = default;

void COrientation::set_q(const quat& q)
{
    m_rotation = q;
    quaternion_to_matrix(&m_matrix, &m_rotation);
    m_angles = euler_from_matrix(m_matrix);
    m_rawAngles = m_angles;
    m_angleOffset = vec3::zero;
    make_vecs();
}

void COrientation::set_angles(const vec3& a)
{
    m_angles = vec3(WrapOnce(a.x), WrapOnce(a.y), WrapOnce(a.z));
    if (m_angles.x == 0.0f && m_angles.y == 0.0f && m_angles.z == 0.0f) {
        m_matrix = mat3x3::identity;
    } else {
        // Rz·Ry·Rx: the X rotation acts first.
        const mat3x3 rx = AxisRotation(sysAxisX, m_angles.x);
        const mat3x3 ry = AxisRotation(sysAxisY, m_angles.y);
        const mat3x3 rz = AxisRotation(sysAxisZ, m_angles.z);
        mat3x3 xy;
        matrix_mul(&xy, &rx, &ry);
        matrix_mul(&m_matrix, &xy, &rz);
    }
    matrix_to_quaternion(&m_rotation, &m_matrix);
    m_angleOffset = vec3::zero;
    m_rawAngles = a;
    m_rawAngles.pad = 0.0f;
    make_vecs();
}

vec3 COrientation::current_angles() const
{
    vec3 given = m_rawAngles + m_angleOffset;
    given.pad = 0.0f;
    COrientation check;
    check.set_angles(given);
    bool same = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            same = same && std::fabs(check.m_matrix.m[r][c] - m_matrix.m[r][c]) < 1e-4f;
    if (same)
        return given;
    // set_angles builds Rz·Ry·Rx; euler_from_matrix reads that product back
    // as radians about Y, about Z and about X.
    const vec3 e = euler_from_matrix(m_matrix);
    return vec3(e.z, e.x, e.y) * (180.0f / kPi);
}

void COrientation::make_vecs()
{
    m_xAxis = sysAxisX * m_matrix;
    m_yAxis = sysAxisY * m_matrix;
    m_zAxis = sysAxisZ * m_matrix;
}

mat3x3 AxisRotation(const vec3& axis, float degrees)
{
    const float half = degrees * kPi / 180.0f / 2.0f;
    const float s = std::sin(half);
    const quat q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    mat3x3 m;
    quaternion_to_matrix(&m, &q);
    return m;
}

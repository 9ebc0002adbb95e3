#pragma once
// A rotation held three ways at once (quaternion, matrix, Euler angles in
// degrees) with the rotated axes; used for view cameras and track animation.
#include "foundation/Math.h"

class COrientation {
public:
    // Starts as the identity rotation, so that an orientation written before
    // its first change holds defined values.
    COrientation();
    COrientation(const COrientation&) = default;
    COrientation& operator=(const COrientation&) = default;
    virtual ~COrientation();

    // Stores q and its matrix; the angles become the matrix's Euler angles in
    // radians (about Y, about Z, about X), unlike set_angles' degrees.
    void set_q(const quat& q);
    // a in degrees about X, Y and Z; each brought once into 0 to 360.
    void set_angles(const vec3& a);
    // The axes: the matrix applied to the unit axes.
    void make_vecs();
    // The rotation as it is now, as the degrees about X, Y and Z that
    // set_angles takes to give it: the angles last given plus the offset, as
    // long as they still give it (a mouse turn adds its pitch and yaw to
    // them), else the ones read back from the matrix.
    vec3 current_angles() const;

    quat m_rotation;
    mat3x3 m_matrix;
    vec3 m_angles;
    vec3 m_yAxis;
    vec3 m_zAxis;
    vec3 m_xAxis;
    vec3 m_angleOffset;
    vec3 m_rawAngles;
};

// Rotation by degrees about a unit axis, built as a half-angle quaternion
// (degrees converted with 3.1415927 / 180).
mat3x3 AxisRotation(const vec3& axis, float degrees);

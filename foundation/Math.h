#pragma once
// The editor's linear-algebra library, shared with plug-ins: include this one
// header for every math type, constant and free function.
#include "foundation/vec2.h"
#include "foundation/vec3.h"
#include "foundation/quat.h"
#include "foundation/plane3.h"
#include "foundation/mat3x3.h"
#include "foundation/mat4x3.h"
#include "foundation/mat4x4.h"
#include "foundation/MathFunctions.h"

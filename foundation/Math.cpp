#include "foundation/Math.h"

float plane3::tolerance = 1.0f / 65536.0f;

#pragma once
// The facing an entity key gives, as the games read it, carried through a
// turn or a mirror of its entity. Results are written as short decimals:
// a turn about the vertical adds its angle to the yaw as decimals do and a
// mirror in an upright or level plane reflects the numbers the same way, so
// turns and mirrors that add up to nothing give the key's text back; other
// turns go through the facing's frame and are kept to a millionth of a
// degree.
#include "foundation/CString.h"
#include "foundation/dmat3x3.h"
#include "foundation/dvec3.h"

enum class FacingKind {
    // "angle" of a point entity: the yaw in degrees; a facing a turn makes
    // upright has no yaw and leaves it as it was.
    kYaw,
    // "angle" of a brush entity, the way a door or button moves: a yaw, or
    // -1 straight up and -2 straight down.
    kMoveDirection,
    // "angles" (and a view's "mangle"): pitch yaw roll, pitch down positive.
    kPitchYawRoll,
    // A Quake spotlight's "mangle": yaw pitch roll, pitch up positive; the
    // roll does nothing and is left alone.
    kSpotlight,
};

// The key's text after the turn m, or false when the text is not the
// numbers the kind reads (kept as it is) or the facing does not change.
bool TurnFacingText(FacingKind kind, const char* text, const dmat3x3& m, CString* out);
// The same for the mirror across normal (unit length).
bool MirrorFacingText(FacingKind kind, const char* text, const dvec3& normal, CString* out);

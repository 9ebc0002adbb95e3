#include "editor/model/EntityFacing.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/EditMap.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// Below this a matrix entry is a rounding of 0 (or of 1 beside it).
constexpr double kTiny = 1e-12;

double Degrees(double radians) { return radians * (180.0 / kPi); }

// Sine and cosine of an angle in degrees; whole quarter turns exactly.
void SinCos(double degrees, double* s, double* c)
{
    const double turns = std::fmod(degrees, 360.0);
    const double q = turns < 0 ? turns + 360.0 : turns;
    if (q == 0 || q == 90 || q == 180 || q == 270) {
        const int i = int(q / 90);
        const double sines[4] = {0, 1, 0, -1}, cosines[4] = {1, 0, -1, 0};
        *s = sines[i];
        *c = cosines[i];
        return;
    }
    *s = std::sin(degrees * (kPi / 180.0));
    *c = std::cos(degrees * (kPi / 180.0));
}

// What a turn worked out through the frame is kept to: a millionth of a
// degree, which the games' floats hold and which brings a quarter turn's
// rounding back to the whole angle.
double Millionths(double v)
{
    const double r = std::round(v * 1e6) / 1e6;
    return r == 0 ? 0.0 : r;
}

double Negated(double v) { return v == 0 ? 0.0 : -v; }

// An angle brought into 0..360 by whole turns, as decimals add.
double Wrapped(double v)
{
    if (!(std::fabs(v) < 1e6))
        return v;
    while (v >= 360)
        v = DecimalSum(v, -360);
    while (v < 0)
        v = DecimalSum(v, 360);
    return v == 0 ? 0.0 : v;
}

double WrappedRoll(double v)
{
    v = std::remainder(v, 360.0);
    if (v <= -180)
        v += 360;
    return v == 0 ? 0.0 : v;
}

bool SameAngle(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)) < 1e-9; }

std::string Text(double v)
{
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v + 0.0, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

// The numbers of a key's text, each a whole word, as many as the kind reads.
struct Numbers {
    std::string word[3];
    double v[3] = {0, 0, 0};
    bool changed[3] = {false, false, false};
    int count = 0;

    void Set(int i, double value)
    {
        if (value == v[i])
            return;
        v[i] = value;
        changed[i] = true;
    }
    std::string Joined() const
    {
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ' ';
            out += changed[i] ? Text(v[i]) : word[i];
        }
        return out;
    }
    bool AnyChanged() const { return changed[0] || changed[1] || changed[2]; }
};

bool Read(const char* text, int want, Numbers* n)
{
    // An empty key stands for the facing a missing one gives: all 0.
    const char* p = text ? text : "";
    const char* end = p + std::strlen(p);
    const bool empty = std::strspn(p, " \t") == std::strlen(p);
    n->count = want;
    for (int i = 0; i < want; ++i) {
        if (empty) {
            n->word[i] = "0";
            n->v[i] = 0;
            continue;
        }
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\t')
            ++p;
        if (start == p)
            return false;
        const char* digits = *start == '+' ? start + 1 : start;
        double v = 0;
        const std::from_chars_result r = std::from_chars(digits, p, v);
        if (r.ec != std::errc() || r.ptr != p || !std::isfinite(v) || std::fabs(v) > 1e30)
            return false;
        n->word[i] = std::string(start, p);
        n->v[i] = v;
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p == end;
}

struct Frame {
    double m[3][3];
};

// Rz(yaw) Ry(pitch) Rx(roll): the axes the games build from pitch yaw roll
// (forward, left, up as columns; pitch down positive).
Frame FromAngles(double pitch, double yaw, double roll)
{
    double sp, cp, sy, cy, sr, cr;
    SinCos(pitch, &sp, &cp);
    SinCos(yaw, &sy, &cy);
    SinCos(roll, &sr, &cr);
    Frame f;
    f.m[0][0] = cy * cp;
    f.m[0][1] = cy * sp * sr - sy * cr;
    f.m[0][2] = cy * sp * cr + sy * sr;
    f.m[1][0] = sy * cp;
    f.m[1][1] = sy * sp * sr + cy * cr;
    f.m[1][2] = sy * sp * cr - cy * sr;
    f.m[2][0] = -sp;
    f.m[2][1] = cp * sr;
    f.m[2][2] = cp * cr;
    return f;
}

void ToAngles(const Frame& f, double* pitch, double* yaw, double* roll)
{
    const double cp = std::hypot(f.m[0][0], f.m[1][0]);
    if (cp > 1e-9) {
        *pitch = Degrees(std::atan2(-f.m[2][0], cp));
        *yaw = Degrees(std::atan2(f.m[1][0], f.m[0][0]));
        *roll = Degrees(std::atan2(f.m[2][1], f.m[2][2]));
    } else {
        // Straight up or down: the yaw takes the whole turn about the vertical.
        *pitch = f.m[2][0] < 0 ? 90.0 : -90.0;
        *yaw = Degrees(std::atan2(-f.m[0][1], f.m[1][1]));
        *roll = 0;
    }
    *pitch = Millionths(*pitch);
    *yaw = Wrapped(Millionths(*yaw));
    *roll = WrappedRoll(Millionths(*roll));
}

Frame Times(const dmat3x3& a, const Frame& b)
{
    Frame out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return out;
}

// The turn about the vertical m is, in degrees, or false when it tilts.
bool YawTurn(const dmat3x3& m, double* degrees)
{
    if (std::fabs(m.m[2][2] - 1) > kTiny || std::fabs(m.m[0][2]) > kTiny || std::fabs(m.m[1][2]) > kTiny ||
        std::fabs(m.m[2][0]) > kTiny || std::fabs(m.m[2][1]) > kTiny)
        return false;
    *degrees = Millionths(Degrees(std::atan2(m.m[1][0], m.m[0][0])));
    return true;
}

bool IsUpOrDown(FacingKind kind, double yaw) { return kind == FacingKind::kMoveDirection && (yaw == -1 || yaw == -2); }

// The facing's new angles from its frame after the map (a turn, or a mirror
// with the frame's left axis turned back so that it stays a frame).
void ThroughFrame(FacingKind kind, Numbers* n, const dmat3x3& m, bool mirror)
{
    if (kind == FacingKind::kPitchYawRoll) {
        Frame f = Times(m, FromAngles(n->v[0], n->v[1], n->v[2]));
        if (mirror)
            for (auto& row : f.m)
                row[1] = -row[1];
        double pitch, yaw, roll;
        ToAngles(f, &pitch, &yaw, &roll);
        const double now[3] = {pitch, yaw, roll};
        for (int i = 0; i < 3; ++i) {
            const bool same = i == 0 ? std::fabs(now[i] - n->v[i]) < 1e-9 : SameAngle(now[i], n->v[i]);
            if (!same)
                n->Set(i, now[i]);
        }
        return;
    }
    // A direction: the yaw (and a spotlight's pitch up).
    const int yawAt = 0;
    const bool spot = kind == FacingKind::kSpotlight;
    dvec3 d;
    if (IsUpOrDown(kind, n->v[0])) {
        d = dvec3(0, 0, n->v[0] == -1 ? 1 : -1);
    } else {
        double sy, cy, sp = 0, cp = 1;
        SinCos(n->v[yawAt], &sy, &cy);
        if (spot)
            SinCos(n->v[1], &sp, &cp);
        d = dvec3(cy * cp, sy * cp, sp);
    }
    d = m * d;
    const double level = std::hypot(d.x, d.y);
    if (spot) {
        const double up = Millionths(Degrees(std::atan2(d.z, level)));
        if (std::fabs(up - n->v[1]) >= 1e-9)
            n->Set(1, up);
        if (level > 1e-9) {
            const double yaw = Wrapped(Millionths(Degrees(std::atan2(d.y, d.x))));
            if (!SameAngle(yaw, n->v[0]))
                n->Set(0, yaw);
        }
        return;
    }
    if (level <= 1e-9) {
        if (kind != FacingKind::kMoveDirection)
            return;
        const double upDown = d.z > 0 ? -1 : -2;
        if (n->v[0] != upDown)
            n->Set(0, upDown);
        return;
    }
    const double yaw = Wrapped(Millionths(Degrees(std::atan2(d.y, d.x))));
    if (IsUpOrDown(kind, n->v[0]) || !SameAngle(yaw, n->v[0]))
        n->Set(0, yaw);
}

int CountOf(FacingKind kind) { return kind == FacingKind::kYaw || kind == FacingKind::kMoveDirection ? 1 : 3; }

bool IsYaw(FacingKind kind) { return kind == FacingKind::kYaw || kind == FacingKind::kMoveDirection; }

bool Finish(const Numbers& n, CString* out)
{
    if (!n.AnyChanged())
        return false;
    *out = n.Joined().c_str();
    return true;
}
}  // namespace

bool TurnFacingText(FacingKind kind, const char* text, const dmat3x3& m, CString* out)
{
    Numbers n;
    if (!Read(text, CountOf(kind), &n))
        return false;
    double turn = 0;
    if (YawTurn(m, &turn)) {
        // About the vertical the yaw takes the angle as decimals add; up and
        // down stay so.
        const int yawAt = kind == FacingKind::kPitchYawRoll ? 1 : 0;
        if (turn != 0 && !IsUpOrDown(kind, n.v[0]))
            n.Set(yawAt, Wrapped(DecimalSum(n.v[yawAt], turn)));
        return Finish(n, out);
    }
    ThroughFrame(kind, &n, m, false);
    return Finish(n, out);
}

bool MirrorFacingText(FacingKind kind, const char* text, const dvec3& normal, CString* out)
{
    Numbers n;
    if (!Read(text, CountOf(kind), &n))
        return false;
    const int yawAt = kind == FacingKind::kPitchYawRoll ? 1 : 0;
    if (std::fabs(normal.z) <= kTiny) {
        // An upright plane reflects the yaw about its own direction; a roll
        // turns the other way.
        const double across = Millionths(Degrees(std::atan2(normal.y, normal.x)));
        if (!IsUpOrDown(kind, n.v[0]))
            n.Set(yawAt, Wrapped(DecimalSum(DecimalSum(DecimalSum(across, across), 180), Negated(n.v[yawAt]))));
        if (kind == FacingKind::kPitchYawRoll)
            n.Set(2, Negated(n.v[2]));
        return Finish(n, out);
    }
    if (std::fabs(normal.x) <= kTiny && std::fabs(normal.y) <= kTiny) {
        // A level plane turns up to down: the pitch changes sign, and a view
        // keeps its forward and up mirrored, which turns its roll over.
        if (IsYaw(kind)) {
            if (IsUpOrDown(kind, n.v[0]))
                n.Set(0, n.v[0] == -1 ? -2 : -1);
        } else {
            const int pitchAt = kind == FacingKind::kPitchYawRoll ? 0 : 1;
            n.Set(pitchAt, Negated(n.v[pitchAt]));
            if (kind == FacingKind::kPitchYawRoll)
                n.Set(2, DecimalSum(180, Negated(n.v[2])));
        }
        return Finish(n, out);
    }
    ThroughFrame(kind, &n, dmat3x3::Mirror(normal), true);
    return Finish(n, out);
}

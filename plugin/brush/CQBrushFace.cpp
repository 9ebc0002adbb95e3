#include "plugin/brush/CQBrushFace.h"

#include <cmath>
#include <limits>

#include "plugin/quake/QuakeFacePoints.h"

CQBrush::BrushFace_t::BrushFace_t(const BrushFace_t& src)
    : CPickObject(src),
      m_axisIndex(src.m_axisIndex),
      m_pointCount(src.m_pointCount),
      m_plane(src.m_plane),
      m_textureName(src.m_textureName),
      m_shader(src.m_shader),
      m_xShift(src.m_xShift),
      m_yShift(src.m_yShift),
      m_xScale(src.m_xScale),
      m_yScale(src.m_yScale),
      m_rotation(src.m_rotation),
      m_surfaceFlags(src.m_surfaceFlags),
      m_contents(src.m_contents),
      m_value(src.m_value),
      m_props(src.m_props),
      m_selected(src.m_selected),
      m_linePoints(src.m_linePoints),
      m_lineAlignment(src.m_lineAlignment),
      m_lineNumbers(src.m_lineNumbers),
      m_lockedAlignment(src.m_lockedAlignment ? std::make_unique<LockedAlignment_t>(*src.m_lockedAlignment)
                                              : nullptr),
      m_shownAlignment(src.m_shownAlignment)
{
    if (src.m_pointCount > 0) {
        m_points.reset(new Point_t[size_t(src.m_pointCount)]);
        for (int i = 0; i < src.m_pointCount; ++i)
            m_points[size_t(i)] = src.m_points[size_t(i)];
    }
}

CQBrush::BrushFace_t& CQBrush::BrushFace_t::operator=(const BrushFace_t& src)
{
    if (this != &src) {
        BrushFace_t copy(src);
        *this = std::move(copy);
    }
    return *this;
}

CQBrush::BrushFace_t::~BrushFace_t() = default;

CQBrush::BrushFace_t::LinePointsKind CQBrush::BrushFace_t::KeptLinePoints() const
{
    const LinePoints_t& line = m_linePoints;
    const plane3& p = m_plane;
    const plane3& q = line.m_plane;
    if (!line.m_valid || p.a != q.a || p.b != q.b || p.c != q.c || p.d != q.d)
        return kNoLinePoints;
    bool whole = true;
    for (const auto& point : line.m_points)
        for (double x : point) {
            if (!(std::fabs(x) <= kMaxLinePointCoordinate))
                return kNoLinePoints;
            whole = whole && x == std::floor(x);
        }
    return whole ? kWholeLinePoints : kDecimalLinePoints;
}

float CQBrush::BrushFace_t::AlignmentFloat(AlignmentNumber which) const
{
    switch (which) {
    case kXShiftNumber:
        return m_xShift;
    case kYShiftNumber:
        return m_yShift;
    case kRotationNumber:
        return m_rotation;
    case kXScaleNumber:
        return m_xScale;
    case kYScaleNumber:
        return m_yScale;
    }
    return 0.0f;
}

bool CQBrush::BrushFace_t::HeldAlignment(AlignmentNumber which, double* value) const
{
    if (!m_lineAlignment.m_valid)
        return false;
    const double held = m_lineAlignment.m_values[which];
    // An edit that set the float to anything else lets the face line's go.
    const float now = AlignmentFloat(which);
    if (!(std::fabs(held) <= double(std::numeric_limits<float>::max())) || float(held) != now)
        return false;
    *value = held;
    return true;
}

CBrushFaceProps::Index CQBrush::BrushFace_t::PropOf(AlignmentNumber which)
{
    switch (which) {
    case kXShiftNumber:
        return CBrushFaceProps::kXShift;
    case kYShiftNumber:
        return CBrushFaceProps::kYShift;
    case kRotationNumber:
        return CBrushFaceProps::kRotation;
    case kXScaleNumber:
        return CBrushFaceProps::kXScale;
    case kYScaleNumber:
        return CBrushFaceProps::kYScale;
    }
    return CBrushFaceProps::kXShift;
}

void CQBrush::BrushFace_t::HoldAlignment(AlignmentNumber which, double value)
{
    if (!m_lineAlignment.m_valid) {
        // Nothing held so far: the other numbers are their floats alone.
        for (double& held : m_lineAlignment.m_values)
            held = std::nan("");
        m_lineAlignment.m_valid = true;
    }
    m_lineAlignment.m_values[which] = value;
    const float rounded = float(value);
    switch (which) {
    case kXShiftNumber:
        m_xShift = rounded;
        break;
    case kYShiftNumber:
        m_yShift = rounded;
        break;
    case kRotationNumber:
        m_rotation = rounded;
        break;
    case kXScaleNumber:
        m_xScale = rounded;
        break;
    case kYScaleNumber:
        m_yScale = rounded;
        break;
    }
    m_props.SetFloat(PropOf(which), rounded);
    m_shownAlignment.m_valid = false;
}

void CQBrush::BrushFace_t::ShowAlignment()
{
    // A float shown is the double of that float: either way the value says
    // which text the property has.
    double shown[5];
    for (AlignmentNumber which : {kXShiftNumber, kYShiftNumber, kRotationNumber, kXScaleNumber, kYScaleNumber})
        if (!HeldAlignment(which, &shown[which]))
            shown[which] = double(AlignmentFloat(which));
    if (m_shownAlignment.m_valid && m_props.AreMade()) {
        bool same = true;
        for (int i = 0; i < 5 && same; ++i) {
            const double was = m_shownAlignment.m_values[i];
            same = shown[i] == was || (std::isnan(shown[i]) && std::isnan(was));
        }
        if (same)
            return;
    }
    for (AlignmentNumber which : {kXShiftNumber, kYShiftNumber, kRotationNumber, kXScaleNumber, kYScaleNumber}) {
        double held = 0;
        if (HeldAlignment(which, &held))
            m_props.Get(PropOf(which))->SetDouble(held);
        else
            m_props.Get(PropOf(which))->SetFloat(AlignmentFloat(which));
        m_shownAlignment.m_values[which] = shown[which];
    }
    m_shownAlignment.m_valid = true;
}

void CQBrush::BrushFace_t::SetAlignment(float xShift, float yShift, float xScale, float yScale, float rotation)
{
    m_xShift = xShift;
    m_yShift = yShift;
    m_xScale = xScale;
    m_yScale = yScale;
    m_rotation = rotation;
    m_props.SetFloat(CBrushFaceProps::kXShift, xShift);
    m_props.SetFloat(CBrushFaceProps::kYShift, yShift);
    m_props.SetFloat(CBrushFaceProps::kXScale, xScale);
    m_props.SetFloat(CBrushFaceProps::kYScale, yScale);
    m_props.SetFloat(CBrushFaceProps::kRotation, rotation);
    m_shownAlignment.m_valid = false;
}

void CQBrush::BrushFace_t::SetQuake2Numbers(int surfaceFlags, int contents, int value)
{
    m_surfaceFlags = surfaceFlags;
    m_contents = contents;
    m_value = value;
    m_props.SetInt(CBrushFaceProps::kSurfaceFlags, surfaceFlags);
    m_props.SetInt(CBrushFaceProps::kContentFlags, contents);
    m_props.SetInt(CBrushFaceProps::kValue, value);
}

void CQBrush::BrushFace_t::SetPoints(std::unique_ptr<Point_t[]> points, int count)
{
    m_points = std::move(points);
    m_pointCount = m_points ? count : 0;
}

namespace {
struct BaseAxis {
    vec3 normal, s, t;
};

const BaseAxis kBaseAxes[6] = {
    {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, -1, 0)},  {vec3(0, 0, -1), vec3(1, 0, 0), vec3(0, -1, 0)},
    {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1)},  {vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1)},
    {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, 0, -1)},  {vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, -1)},
};

inline float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

int FirstNonZero(const vec3& v)
{
    if (v.x != 0.0f)
        return 0;
    if (v.y != 0.0f)
        return 1;
    return 2;
}

// The quarter turns are exact so that a rotated texture lines up with the
// grid without rounding.
void SinCosOfDegrees(float degrees, float* sinv, float* cosv)
{
    if (degrees == 0.0f) {
        *sinv = 0.0f;
        *cosv = 1.0f;
    } else if (degrees == 90.0f) {
        *sinv = 1.0f;
        *cosv = 0.0f;
    } else if (degrees == 180.0f) {
        *sinv = 0.0f;
        *cosv = -1.0f;
    } else if (degrees == 270.0f) {
        *sinv = -1.0f;
        *cosv = 0.0f;
    } else {
        const float radians = degrees / 180.0f * 3.1415927f;
        *sinv = std::sin(radians);
        *cosv = std::cos(radians);
    }
}

void Turn(vec3& a, int sv, int tv, float sinv, float cosv)
{
    const float as = a[sv];
    const float at = a[tv];
    a[sv] = cosv * as - sinv * at;
    a[tv] = sinv * as + cosv * at;
}
}  // namespace

void CQBrush::TextureAxisFromPlane(const vec3& normal, vec3* sAxis, vec3* tAxis)
{
    float best = 0.0f;
    int row = 0;
    for (int i = 0; i < 6; ++i) {
        const float dot = Dot(normal, kBaseAxes[i].normal);
        if (dot > best) {
            best = dot;
            row = i;
        }
    }
    *sAxis = kBaseAxes[row].s;
    *tAxis = kBaseAxes[row].t;
}

int CQBrush::BaseAxisRowOfNormal(const double normal[3], int gameKind)
{
    // The normal's dot product with each row's normal, in the table's order.
    const double dots[6] = {normal[2], -normal[2], normal[0], -normal[0], normal[1], -normal[1]};
    int row = 0;
    if (gameKind == kQuake3) {
        float best = 0.0f;
        for (int i = 0; i < 6; ++i)
            if (float(dots[i]) > best + 0.0001f) {
                best = float(dots[i]);
                row = i;
            }
        return row;
    }
    double best = 0.0;
    for (int i = 0; i < 6; ++i)
        if (dots[i] > best) {
            best = dots[i];
            row = i;
        }
    return row;
}

namespace {
// The unit normal of the plane through the points the face line writes, as
// a compiler reading them works it out: (p0 - p1) x (p2 - p1), in doubles,
// times the inverse of its length.
bool WrittenNormal(const CQBrush& brush, const CQBrush::BrushFace_t& face, double n[3])
{
    QuakeFacePoints found;
    if (found.Find(brush, face) != QuakeFacePoints::kOnPlane)
        return false;
    double p[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p[i][j] = found.decimals ? found.decimalPoints[i][j] : double(found.points[i][j]);
    const double a[3] = {p[0][0] - p[1][0], p[0][1] - p[1][1], p[0][2] - p[1][2]};
    const double b[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length))
        return false;
    const double inverse = 1 / length;
    for (int j = 0; j < 3; ++j)
        n[j] *= inverse;
    return true;
}

// Rows whose dot products differ by more than this are told apart by the
// face's single-float plane as surely as by the written points, whose plane
// it is to within far less.
constexpr double kClearlyOneRow = 1e-3;
}  // namespace

int CQBrush::BrushFace_t::BaseAxisRow(const CQBrush& brush) const
{
    if (m_axisIndex >= 0 && m_axisIndex < 6)
        return m_axisIndex;
    const double n[3] = {m_plane.a, m_plane.b, m_plane.c};
    const double dots[6] = {n[2], -n[2], n[0], -n[0], n[1], -n[1]};
    int row = 0;
    for (int i = 1; i < 6; ++i)
        if (dots[i] > dots[row])
            row = i;
    double second = -2;
    for (int i = 0; i < 6; ++i)
        if (i != row)
            second = std::fmax(second, dots[i]);
    if (dots[row] - second > kClearlyOneRow)
        return row;
    // Between two rows: the game decides on the points it reads.
    double written[3];
    if (WrittenNormal(brush, *this, written))
        return BaseAxisRowOfNormal(written, brush.m_gameKind);
    return BaseAxisRowOfNormal(n, brush.m_gameKind);
}

void CQBrush::BrushFace_t::BaseAxes(const CQBrush& brush, vec3* s, vec3* t) const
{
    const int row = BaseAxisRow(brush);
    *s = kBaseAxes[row].s;
    *t = kBaseAxes[row].t;
}

void CQBrush::BrushFace_t::UpdateTexCoords(const CQBrush& brush)
{
    vec3 s, t;
    BaseAxes(brush, &s, &t);
    if (m_xScale == 0.0f)
        m_xScale = 1.0f;
    if (m_yScale == 0.0f)
        m_yScale = 1.0f;
    float sinv, cosv;
    SinCosOfDegrees(m_rotation, &sinv, &cosv);
    const int sv = FirstNonZero(s);
    const int tv = FirstNonZero(t);
    Turn(s, sv, tv, sinv, cosv);
    Turn(t, sv, tv, sinv, cosv);
    s = s / m_xScale;
    t = t / m_yScale;
    for (int i = 0; i < m_pointCount; ++i) {
        Point_t& point = m_points[size_t(i)];
        if (point.m_vertex < 0 || point.m_vertex >= brush.m_vertexCount)
            continue;
        const vec3& v = brush.m_vertices[size_t(point.m_vertex)];
        point.m_st = vec2(Dot(v, s) + m_xShift, Dot(v, t) + m_yShift);
    }
}

void CQBrush::BrushFace_t::MoveShiftsWith(const CQBrush& brush, const vec3& delta)
{
    vec3 s, t;
    BaseAxes(brush, &s, &t);
    const int sv = FirstNonZero(s);
    const int tv = FirstNonZero(t);
    // The projection's own turn, in double; the quarter turns exact.
    double sinv = 0, cosv = 1;
    const float degrees = m_rotation;
    if (degrees == 90.0f) {
        sinv = 1;
        cosv = 0;
    } else if (degrees == 180.0f) {
        cosv = -1;
    } else if (degrees == 270.0f) {
        sinv = -1;
        cosv = 0;
    } else if (degrees != 0.0f) {
        const double radians = double(degrees) / 180.0 * M_PI;
        sinv = std::sin(radians);
        cosv = std::cos(radians);
    }
    double axes[2][3] = {{s.x, s.y, s.z}, {t.x, t.y, t.z}};
    for (auto& a : axes) {
        const double as = a[sv], at = a[tv];
        a[sv] = cosv * as - sinv * at;
        a[tv] = sinv * as + cosv * at;
    }
    const double scales[2] = {m_xScale == 0.0f ? 1.0 : double(m_xScale), m_yScale == 0.0f ? 1.0 : double(m_yScale)};
    const AlignmentNumber numbers[2] = {kXShiftNumber, kYShiftNumber};
    for (int i = 0; i < 2; ++i) {
        const double moved = (axes[i][0] * delta.x + axes[i][1] * delta.y + axes[i][2] * delta.z) / scales[i];
        if (moved == 0)
            continue;
        double shift = 0;
        if (!HeldAlignment(numbers[i], &shift))
            shift = AlignmentFloat(numbers[i]);
        const double carried = shift - moved;
        if (std::isfinite(carried) && std::fabs(carried) <= double(std::numeric_limits<float>::max()))
            HoldAlignment(numbers[i], carried);
    }
}

#pragma once
// One face of a brush: its corners (brush vertex indices with texture
// coordinates in texels), its outward plane, its texture and alignment, the
// Quake 2 numbers and the properties the panel edits. A face is the pick name
// of its polygon, so a pick in the 3D view answers the face; its parent is
// the brush.
#include <memory>

#include "editor/model/CPickObject.h"
#include "foundation/CString.h"
#include "foundation/Math.h"
#include "plugin/brush/CBrushFaceProps.h"
#include "plugin/brush/CQBrush.h"

class CShader;
class COrvexDoc;

class CQBrush::BrushFace_t : public CPickObject {
public:
    struct Point_t {
        int m_vertex = 0;
        vec2 m_st;
    };
    // The points of the face line a face was read from, as the text gave
    // them, with the face's plane as the read left it. The points are that
    // plane exactly, which the face's single-float plane and corners are not,
    // so they are what an export writes and the native file keeps for as long
    // as the face keeps that plane. Every edit of the brush carries them, in
    // doubles, by the amount the user gave (CQBrushLinePoints.h): whole
    // numbers stay whole through moves by whole units, and become decimals
    // through any other edit.
    struct LinePoints_t {
        bool m_valid = false;
        bool m_decimals = false;  // not all whole numbers
        double m_points[3][3] = {};
        plane3 m_plane;
    };
    // Largest coordinate of points kept: far beyond any world, well inside
    // the integers the native file stores them in.
    static constexpr double kMaxLinePointCoordinate = 1.0e7;

    // The five alignment numbers as the face line gave them, in the order
    // x shift, y shift, rotation, x scale, y scale: the text's own values,
    // which the face's single floats round. Each is held while its float is
    // still that value rounded, so an edit of one lets it go.
    struct LineAlignment_t {
        bool m_valid = false;
        double m_values[5] = {};
    };
    enum AlignmentNumber { kXShiftNumber, kYShiftNumber, kRotationNumber, kXScaleNumber, kYScaleNumber };

    // The contents, flags and value of a Quake 2 face line as it gave them:
    // whether it gave them at all (without them the compiler takes the
    // texture's own), its contents as written (0 and 1 are both solid, held
    // as 1), and the three numbers the face took from the line. While the
    // face holds those, the line's numbers are written back as given, or
    // none; numbers the user gives are written as held.
    struct LineNumbers_t {
        bool m_valid = false;
        bool m_given = false;
        int m_contents = 0;
        int m_heldContents = 0;
        int m_heldFlags = 0;
        int m_heldValue = 0;
    };

    // What Lock Texture last worked out for the face in Quake and Quake 2,
    // whose face lines hold whole shifts and rotations: the exact numbers
    // beside the floats the face took, rounded as those lines write them.
    // The next locked edit carries the exact ones while the floats are
    // still those, so many small turns turn the texture as one turn does.
    // Kept in memory only: a file holds what the face line says. Made by
    // the first locked edit of the face: a face never locked holds none.
    struct LockedAlignment_t {
        bool m_valid = false;
        double m_exact[5] = {};
        float m_rounded[5] = {};
    };

    BrushFace_t() = default;
    // Deep copies: the points and the made properties are the copy's own.
    BrushFace_t(const BrushFace_t& src);
    BrushFace_t& operator=(const BrushFace_t& src);
    BrushFace_t(BrushFace_t&& src) noexcept = default;
    BrushFace_t& operator=(BrushFace_t&& src) noexcept = default;
    ~BrushFace_t() override;

    // Projects the corners' st from the brush vertices by the base axis (or
    // the fixed row), shift, scale and rotation.
    void UpdateTexCoords(const CQBrush& brush);
    // A locked face moved by delta: the shifts change by what the move adds
    // to the projection, in double precision, so that the numbers give the
    // picture the face keeps.
    void MoveShiftsWith(const CQBrush& brush, const vec3& delta);
    // The texture axes before the face's turn and scale: the fixed row, or
    // the base axis the game's compiler takes for the plane of the points
    // the face line writes (CQBrush::BaseAxisRowOfNormal), so that the
    // views and the lock project as the game does.
    void BaseAxes(const CQBrush& brush, vec3* s, vec3* t) const;
    int BaseAxisRow(const CQBrush& brush) const;
    // The texture the face shows: a Quake 2 special texture by its flags,
    // else the texture of its name; doc null: the active document.
    void ResolveShader(const CQBrush& brush, COrvexDoc* doc);

    // The five alignment values and the three Quake 2 numbers, each with its
    // property.
    void SetAlignment(float xShift, float yShift, float xScale, float yScale, float rotation);
    void SetQuake2Numbers(int surfaceFlags, int contents, int value);
    void SetPoints(std::unique_ptr<Point_t[]> points, int count);

    const vec3& Normal() const { return m_plane; }
    // Whether the face keeps face-line points that give its plane (what an
    // export writes and the native file stores), and whether they are all
    // whole numbers.
    enum LinePointsKind { kNoLinePoints, kWholeLinePoints, kDecimalLinePoints };
    LinePointsKind KeptLinePoints() const;
    bool KeepsLinePoints() const { return KeptLinePoints() != kNoLinePoints; }
    // The alignment number's float.
    float AlignmentFloat(AlignmentNumber which) const;
    // The face line's value of the alignment number while the face holds it;
    // false when the float is all there is.
    bool HeldAlignment(AlignmentNumber which, double* value) const;
    // The number as the user gave it: its float becomes the value rounded
    // and the face holds the value itself beside it.
    void HoldAlignment(AlignmentNumber which, double value);
    // The five alignment properties show what the face holds: the number it
    // holds where it holds one, else its float, each in the shortest text
    // that reads back the same.
    void ShowAlignment();
    static CBrushFaceProps::Index PropOf(AlignmentNumber which);

    int m_axisIndex = -1;  // -1: from the normal; 0-5: a fixed row of the base-axis table
    int m_pointCount = 0;
    std::unique_ptr<Point_t[]> m_points;
    plane3 m_plane;
    CString m_textureName;
    CShader* m_shader = nullptr;  // not owned; may be null
    float m_xShift = 0.0f;
    float m_yShift = 0.0f;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    float m_rotation = 0.0f;
    int m_surfaceFlags = 0;
    int m_contents = 0;
    int m_value = 0;
    CBrushFaceProps m_props;
    bool m_selected = false;
    LinePoints_t m_linePoints;
    LineAlignment_t m_lineAlignment;
    LineNumbers_t m_lineNumbers;
    std::unique_ptr<LockedAlignment_t> m_lockedAlignment;
    // What ShowAlignment last gave the properties, so that showing the same
    // again costs no text: the panel asks for a big selection's properties
    // many times over.
    struct ShownAlignment_t {
        bool m_valid = false;
        double m_values[5] = {};
    };
    ShownAlignment_t m_shownAlignment;
};

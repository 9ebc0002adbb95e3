/*
 * Keeps a spline track as a list of cubic Bezier segments plus three time-sorted key lists
 * (rotation, field of view, events) and serves it to the editor as a map object. Segment start and
 * end times follow from the durations through RecalcSegmentTimes. Evaluate samples a position from
 * the segments and angles and field of view from eased keys. Render meshes are cached one per
 * segment and rebuilt when the count changes or a segment is dirty. Control-point handles hold
 * pointers into the segments' points, so every point edit here is made in place.
 */
#include "editor/model/CSplineTrack.h"

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/sdk/IDocDialogs.h"

#include <climits>
#include <cmath>

#include "editor/model/CManipulator.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/model/IMapViewServices.h"
#include "editor/model/MapFile.h"
#include "editor/model/Spline.h"
#include "foundation/CFile.h"
#include "foundation/EditMap.h"

namespace {
template <class T>
T* NextOf(T* item)
{
    return static_cast<T*>(item->next);
}

template <class T>
T* PrevOf(T* item)
{
    return static_cast<T*>(item->prev);
}

// factor x t truncated toward zero, held to the int range.
int ScaleMs(double factor, int t)
{
    const double scaled = factor * double(t);
    // A result of 2^31 or more, or not a number, gives INT_MAX. Otherwise the value is truncated
    // toward zero: a factor of 0.5 turns t = -3 into -1.
    if (!(scaled < 2147483648.0))
        return INT_MAX;
    if (!(scaled > -2147483648.0))
        return INT_MIN;
    return int(scaled);
}

// Segment record: four points and three times.
constexpr uint64_t kSegmentBytes = 4 * 12 + 3 * 4;
// Key record: time, value and a string length.
constexpr uint64_t kKeyBytes = 4 + 12 + 4;
// Colour of unselected segments; kYellow marks the selected segment of a selected track.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kYellow = 0xFF00FFFFu;

// Replaces the destination with new keys holding the same values, so the two lists share no key
// objects.
void CopyKeys(CLinkedList<CSplineKeyFrame>* from, CLinkedList<CSplineKeyFrame>* to)
{
    to->ReleaseList();
    for (CSplineKeyFrame* k = from->head; k; k = NextOf(k)) {
        auto* c = new CSplineKeyFrame;
        c->m_vValue = k->m_vValue;
        c->m_strText = k->m_strText;
        c->m_nTime = k->m_nTime;
        to->AddItem(c);
    }
}

// The list keeps no count, so it is counted first. Each record then holds time, value and text,
// matching the fields that kKeyBytes sizes.
void WriteKeys(CFile* file, CLinkedList<CSplineKeyFrame>* keys)
{
    int n = 0;
    for (CSplineKeyFrame* k = keys->head; k; k = NextOf(k))
        ++n;
    MAP_WriteInt(file, n);
    for (CSplineKeyFrame* k = keys->head; k; k = NextOf(k)) {
        MAP_WriteInt(file, k->m_nTime);
        MAP_WriteVec3(file, &k->m_vValue);
        MAP_WriteString(file, k->m_strText);
    }
}

// Each key joins the list before its fields are read, so on a failed read the list still owns it.
// A failure returns false and keeps the keys read so far.
bool ReadKeys(CFile* file, CLinkedList<CSplineKeyFrame>* keys)
{
    keys->ReleaseList();
    int n = 0;
    if (!MAP_ReadCount(file, &n, kKeyBytes))
        return false;
    for (int i = 0; i < n; ++i) {
        auto* k = new CSplineKeyFrame;
        keys->AddItem(k);
        k->m_nTime = MAP_ReadInt(file);
        MAP_ReadVec3(file, &k->m_vValue);
        k->m_strText = MAP_ReadString(file);
        if (MAP_ReadFailed(file))
            return false;
    }
    return true;
}

struct Eased {
    vec3 a, b;
    float u = 0.0f;
};

// prev = last key at or before time, next = the key after it (the first
// key without prev); u eases from prev to next.
Eased KeysAround(CLinkedList<CSplineKeyFrame>* keys, int time, const vec3& before)
{
    // With keys at 0 (value A) and 1000 (value B), time 250 gives a = A, b = B and u = 0.25. With
    // one key at 500, time 200 gives a = before, b = its value and u = 0.4.
    CSplineKeyFrame* prev = nullptr;
    for (CSplineKeyFrame* k = keys->head; k && k->m_nTime <= time; k = NextOf(k))
        prev = k;
    CSplineKeyFrame* next = prev ? NextOf(prev) : keys->head;
    Eased e;
    e.a = prev ? prev->m_vValue : before;
    const int ta = prev ? prev->m_nTime : 0;
    e.b = next ? next->m_vValue : e.a;
    const int tb = next ? next->m_nTime : ta;
    const float span = float(tb) - float(ta);
    // A span under 1 ms occurs after the last key, where b = a, and also with equal key times. u =
    // 0 then holds the earlier value.
    e.u = span < 1.0f ? 0.0f : (float(time) - float(ta)) / span;
    return e;
}
}  // namespace

// --- life

CSplineTrack::CSplineTrack() { m_Menu.m_pTrack = this; }

// The copied menu would still point at the source track, so it is aimed at this one.
CSplineTrack::CSplineTrack(const CSplineTrack& src) : CMapObject(src)
{
    m_Menu.m_pTrack = this;
    CopyContent(src);
}

CSplineTrack::~CSplineTrack()
{
    // The handles went with the document's handle list or with
    // OnRemoveFromMap; only the meshes are the track's own.
    FreeSegmentMeshes();
    if (sysDocDialogs)
        sysDocDialogs->TrackDestroyed(this);
}

// A segment that is not one of this track's own is passed on as null.
void CSplineTrack::ShowAnimation(COrvexDoc* doc, CSplineSegment* segment)
{
    CSplineSegment* own = nullptr;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        if (s == segment)
            own = s;
    if (sysDocDialogs && doc)
        sysDocDialogs->ShowTrackAnimation(this, doc, own);
}

// The selected segment is matched by position in the list, because the copies are new objects. A
// source with no selected segment leaves m_pSelectedSegment null.
void CSplineTrack::CopyContent(const CSplineTrack& src)
{
    int selected = -1;
    int i = 0;
    for (CSplineSegment* s = src.m_Segments.head; s; s = NextOf(s), ++i)
        if (s == src.m_pSelectedSegment)
            selected = i;
    m_Segments.ReleaseList();
    m_pSelectedSegment = nullptr;
    i = 0;
    for (CSplineSegment* s = src.m_Segments.head; s; s = NextOf(s), ++i) {
        auto* c = new CSplineSegment(*s);
        c->SetParent(this);
        m_Segments.AddItem(c);
        if (i == selected)
            m_pSelectedSegment = c;
    }
    CopyKeys(const_cast<CLinkedList<CSplineKeyFrame>*>(&src.m_RotationKeys), &m_RotationKeys);
    CopyKeys(const_cast<CLinkedList<CSplineKeyFrame>*>(&src.m_FieldOfViewKeys), &m_FieldOfViewKeys);
    CopyKeys(const_cast<CLinkedList<CSplineKeyFrame>*>(&src.m_EventKeys), &m_EventKeys);
    m_bMotion = src.m_bMotion;
}

// --- times and keys

int CSplineTrack::GetTotalTime()
{
    int total = 0;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        total += s->m_nDuration;
    return total;
}

// Durations of 1000 and 500 give the ranges [0, 1000) and [1000, 1500).
void CSplineTrack::RecalcSegmentTimes()
{
    int sum = 0;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s)) {
        s->m_nStart = sum;
        sum += s->m_nDuration;
        s->m_nEnd = sum;
    }
}

// Each start is scaled on its own rather than summed again. With factor 0.5, start 1000 and
// duration 1000 become 500 and 500, so the end is 1000.
void CSplineTrack::ScaleTimes(double factor)
{
    // A factor of zero or less (or not a number) would collapse every time
    // beyond recovery: it changes nothing.
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s)) {
        s->m_nStart = ScaleMs(factor, s->m_nStart);
        s->m_nDuration = ScaleMs(factor, s->m_nDuration);
        s->m_nEnd = s->m_nStart + s->m_nDuration;
    }
    for (int kind = 0; kind < 3; ++kind)
        for (CSplineKeyFrame* k = GetKeyList(kind)->head; k; k = NextOf(k))
            k->m_nTime = ScaleMs(factor, k->m_nTime);
}

// An unknown kind gives null, and every caller checks for it.
CLinkedList<CSplineKeyFrame>* CSplineTrack::GetKeyList(int kind)
{
    switch (kind) {
    case kRotationKeys: return &m_RotationKeys;
    case kFieldOfViewKeys: return &m_FieldOfViewKeys;
    case kEventKeys: return &m_EventKeys;
    default: return nullptr;
    }
}

// The key goes after the last key whose time is at or before its own, which keeps the list sorted
// by time. A key with an equal time follows the existing one. After is null when the list is empty
// or every key is later.
void CSplineTrack::AddKeyFrame(int kind, int time, const vec3& value, const char* text)
{
    CLinkedList<CSplineKeyFrame>* keys = GetKeyList(kind);
    if (!keys)
        return;
    auto* key = new CSplineKeyFrame;
    key->m_nTime = time;
    key->m_vValue = value;
    if (text)
        key->m_strText = text;
    CSplineKeyFrame* after = nullptr;
    for (CSplineKeyFrame* k = keys->head; k && k->m_nTime <= time; k = NextOf(k))
        after = k;
    keys->InsertAfter(after, key);
}

bool CSplineTrack::KeyFrameExists(int kind, int time)
{
    CLinkedList<CSplineKeyFrame>* keys = GetKeyList(kind);
    for (CSplineKeyFrame* k = keys ? keys->head : nullptr; k; k = NextOf(k))
        if (k->m_nTime == time)
            return true;
    return false;
}

// Only the first key with that exact time goes.
void CSplineTrack::RemoveKeyFrame(int kind, int time)
{
    CLinkedList<CSplineKeyFrame>* keys = GetKeyList(kind);
    for (CSplineKeyFrame* k = keys ? keys->head : nullptr; k; k = NextOf(k))
        if (k->m_nTime == time) {
            keys->DeleteItem(k);
            return;
        }
}

// Only the first key at keyTime is edited. A move unlinks the key, adds a new key at newTime
// through AddKeyFrame so that the order stays sorted, and then deletes the old key, after its
// value and text were read.
void CSplineTrack::EditKeyFrame(int kind, int keyTime, int newTime, const vec3& value, const char* text, int flags)
{
    CLinkedList<CSplineKeyFrame>* keys = GetKeyList(kind);
    CSplineKeyFrame* key = nullptr;
    for (CSplineKeyFrame* k = keys ? keys->head : nullptr; k && !key; k = NextOf(k))
        if (k->m_nTime == keyTime)
            key = k;
    if (!key)
        return;
    // Value and text first, then the move, so combined flags keep both.
    if (flags & kEditValue)
        key->m_vValue = value;
    if ((flags & kEditText) && text)
        key->m_strText = text;
    if (flags & kEditTime) {
        keys->RemoveItem(key);
        AddKeyFrame(kind, newTime, key->m_vValue, key->m_strText);
        delete key;
    }
}

// Ranges are half-open, so the track's total end time matches no segment.
CSplineSegment* CSplineTrack::FindSegment(int time)
{
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        if (s->m_nStart <= time && time < s->m_nEnd)
            return s;
    return nullptr;
}

// Without motion the position stays at the first segment's start. A time outside every segment,
// including the end time, gives the last segment's end. Inside [1000, 1500), time 1250 gives u =
// 0.5. Angles start from zero and field of view from 90 until the first key.
void CSplineTrack::Evaluate(int time, vec3* position, vec3* angles, float* fov)
{
    if (position && m_Segments.head) {
        if (!m_bMotion) {
            *position = m_Segments.head->m_p0;
        } else if (CSplineSegment* s = FindSegment(time)) {
            const float u = float(time - s->m_nStart) / float(s->m_nDuration);
            *position = Spline_Bezier3(s->m_p0, s->m_p1, s->m_p2, s->m_p3, u);
        } else {
            *position = m_Segments.tail->m_p3;
        }
    }
    if (angles) {
        const Eased e = KeysAround(&m_RotationKeys, time, vec3::zero);
        *angles = Spline_Bezier3(e.a, e.a, e.b, e.b, e.u);
    }
    if (fov) {
        const Eased e = KeysAround(&m_FieldOfViewKeys, time, vec3(90.0f, 0.0f, 0.0f));
        *fov = Spline_Bezier1(e.a.x, e.a.x, e.b.x, e.b.x, e.u);
    }
}

// --- segments

CSplineSegment* CSplineTrack::AddSegment(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3,
                                         int duration)
{
    // Start and end stay 0 until RecalcSegmentTimes runs over the whole list.
    auto* s = new CSplineSegment;
    s->m_p0 = p0;
    s->m_p1 = p1;
    s->m_p2 = p2;
    s->m_p3 = p3;
    s->m_nDuration = duration;
    s->m_bDirty = true;
    s->SetParent(this);
    m_Segments.AddItem(s);
    return s;
}

int CSplineTrack::GetSegmentCount() const
{
    int n = 0;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        ++n;
    return n;
}

// The meshes are brought up to date first, because the split point is read from this segment's
// strip.
void CSplineTrack::SplitSegment(CSplineSegment* seg)
{
    UpdateSegmentMeshes();
    int index = 0;
    CSplineSegment* s = m_Segments.head;
    for (; s && s != seg; s = NextOf(s))
        ++index;
    // A segment not in this track, or one without a mesh, is left unsplit.
    if (!s || index >= m_nMeshCount)
        return;
    // Vertex 25 of the 50-vertex strip lies at t = 25/49, close to the middle of the curve.
    const vec3 m = m_pMeshes[size_t(index)].m_positions[25];
    const int d = seg->m_nDuration;
    const vec3 oldP2 = seg->m_p2;
    const vec3 oldP3 = seg->m_p3;
    auto* s2 = new CSplineSegment;
    s2->m_p0 = m;
    // Both new tangents lie on one line through m, a quarter of the way toward the old end on each
    // side, so the curve stays smooth at the split.
    s2->m_p1 = m + (oldP3 - m) * 0.25f;
    s2->m_p2 = oldP2;
    s2->m_p3 = oldP3;
    s2->SetParent(this);
    s2->m_bDirty = true;
    seg->m_p3 = m;
    seg->m_p2 = m - (oldP3 - m) * 0.25f;
    seg->m_bDirty = true;
    // Each half gets half the duration; an odd duration loses one millisecond, so 1001 gives 500
    // and 500. Times are not recomputed here.
    seg->m_nDuration = d >> 1;
    s2->m_nDuration = d >> 1;
    m_Segments.InsertAfter(seg, s2);
}

void CSplineTrack::DeleteSegment(CSplineSegment* seg)
{
    bool found = false;
    for (CSplineSegment* s = m_Segments.head; s && !found; s = NextOf(s))
        found = s == seg;
    if (!found)
        return;
    CSplineSegment* prev = PrevOf(seg);
    CSplineSegment* next = NextOf(seg);
    // Only a middle segment is bridged: the previous segment takes over its end tangent and end
    // point, so no gap opens. Deleting the first segment lets the next one start the track;
    // deleting the last segment ends the track at the previous one's end.
    if (prev && next) {
        prev->m_p2 = seg->m_p2;
        prev->m_p3 = seg->m_p3;
        prev->m_bDirty = true;
    }
    if (m_pSelectedSegment == seg)
        m_pSelectedSegment = nullptr;
    m_Segments.DeleteItem(seg);
}

void CSplineTrack::MarkAllDirty()
{
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        s->m_bDirty = true;
}

// --- meshes

void CSplineTrack::UpdateSegmentMeshes()
{
    const int n = GetSegmentCount();
    bool all = false;
    // A change in the segment count reallocates every mesh and rebuilds them all, so mesh j always
    // belongs to segment j.
    if (n != m_nMeshCount) {
        FreeSegmentMeshes();
        if (n > 0)
            m_pMeshes.reset(new CRenderMesh[size_t(n)]);
        m_nMeshCount = n;
        all = true;
    }
    const bool selected = IsSelected();
    int j = 0;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s), ++j) {
        CRenderMesh& mesh = m_pMeshes[size_t(j)];
        if (all || s->m_bDirty)
            s->BuildMesh(&mesh);
        // Only the selected segment of a selected track is highlighted, and only that mesh refuses
        // the tint.
        const bool highlight = selected && s == m_pSelectedSegment;
        mesh.m_acceptsTint = !highlight;
        mesh.m_color2DWire = mesh.m_color3DShaded = highlight ? kYellow : kGreen;
        const float material[4] = {highlight ? 1.0f : 0.0f, 1.0f, 0.0f, 1.0f};
        for (int c = 0; c < 4; ++c)
            mesh.m_material[c] = material[c];
        mesh.m_draw3DWire = false;
        mesh.m_lineWidth = 3;
        s->m_bDirty = false;
    }
}

// Each mesh's arrays are freed first, because the CRenderMesh destructor releases only polygons.
void CSplineTrack::FreeSegmentMeshes()
{
    for (int i = 0; i < m_nMeshCount; ++i)
        m_pMeshes[size_t(i)].FreeMesh();
    m_pMeshes.reset();
    m_nMeshCount = 0;
}

CRenderMesh* CSplineTrack::GetMesh(int index)
{
    return index >= 0 && index < m_nMeshCount ? &m_pMeshes[size_t(index)] : nullptr;
}

// --- handles

void CSplineTrack::BuildManipulators(COrvexDoc* doc)
{
    // Old handles live in the map of the document they were built for, so they are freed from that
    // document when it is known.
    FreeManipulators(m_pHandleDoc ? m_pHandleDoc : doc);
    ISplineHandleFactory* factory = Spline_HandleFactory();
    // A missing document, a missing factory or an empty track leaves no handles and no handle
    // document.
    if (!doc || !factory || !m_Segments.head)
        return;
    m_pHandleDoc = doc;
    // Two handles for the first segment, three for each later joint and two at the end give 3n +
    // 1. Two segments make 2 + 3 + 2 = 7.
    m_Manipulators.reserve(size_t(3 * GetSegmentCount() + 1));
    auto make = [&](const SplineControlPointLinks& links) {
        CManipulator* h = factory->MakeControlPoint(this, links);
        // A handle the factory does not make is skipped, so the list can end up shorter than
        // reserved.
        if (!h)
            return;
        h->SetViewFlags(COrvexDoc::kRedrawEditViews);
        doc->AddManipulatorToMap(h);
        m_Manipulators.push_back(h);
    };
    CSplineSegment* prev = nullptr;
    for (CSplineSegment* s = m_Segments.head; s; prev = s, s = NextOf(s)) {
        SplineControlPointLinks anchor, tangent, incoming;
        if (!prev) {
            anchor.point = &s->m_p0;
            anchor.tangentA = &s->m_p1;
            anchor.segmentA = s;
            tangent.tangent = true;
            tangent.point = &s->m_p1;
            tangent.anchor = &s->m_p0;
            tangent.segmentA = s;
            make(anchor);
            make(tangent);
            continue;
        }
        // The joint handle points at the previous segment's end and also names the next segment's
        // start and both tangents beside it.
        anchor.point = &prev->m_p3;
        anchor.anchor = &s->m_p0;
        anchor.tangentA = &prev->m_p2;
        anchor.tangentB = &s->m_p1;
        anchor.segmentA = prev;
        anchor.segmentB = s;
        incoming.tangent = true;
        incoming.point = &prev->m_p2;
        incoming.anchor = &prev->m_p3;
        incoming.opposite = &s->m_p1;
        incoming.segmentA = prev;
        incoming.segmentB = s;
        tangent.tangent = true;
        tangent.point = &s->m_p1;
        tangent.anchor = &s->m_p0;
        tangent.opposite = &prev->m_p2;
        tangent.segmentA = prev;
        tangent.segmentB = s;
        make(anchor);
        make(incoming);
        make(tangent);
    }
    CSplineSegment* last = m_Segments.tail;
    SplineControlPointLinks endAnchor, endTangent;
    endAnchor.point = &last->m_p3;
    endAnchor.tangentA = &last->m_p2;
    endAnchor.segmentA = last;
    endTangent.tangent = true;
    endTangent.point = &last->m_p2;
    endTangent.anchor = &last->m_p3;
    endTangent.segmentA = last;
    make(endAnchor);
    make(endTangent);
}

void CSplineTrack::FreeManipulators(COrvexDoc* doc)
{
    // A null document falls back to the one the handles were built for.
    if (!doc)
        doc = m_pHandleDoc;
    // The axis arrows belong to one of these handles even when it is no
    // longer the selected one: they go first, so none outlives its owner.
    if (!m_Manipulators.empty())
        Spline_ClearDocManipulators(doc);
    for (CManipulator* h : m_Manipulators) {
        // Only handles that report a holder are detached before they are deleted.
        if (h->GetHolder() && doc)
            doc->DetachManipulator(h);
        delete h;
    }
    m_Manipulators.clear();
    // No handles remain, so no document is remembered.
    m_pHandleDoc = nullptr;
}

// --- map object

bool CSplineTrack::OnSelect(COrvexDoc* doc, CPickObject* pick)
{
    // A pick that is not one of this track's segments, such as the track itself, leaves the
    // selected segment as it was.
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        if (s == pick) {
            m_pSelectedSegment = s;
            if (doc)
                doc->SetEditSplineTrack(this, s);
        }
    return CMapObject::OnSelect(doc, pick);
}

void CSplineTrack::OnMouseDown(CMapView* view, int, int, int flags, CPickObject* pick)
{
    COrvexDoc* doc = MapView_Services()->GetDocument(view);
    if (!doc)
        return;
    // The Ctrl bit of the mouse flags.
    constexpr int kMouseCtrl = 8;
    const bool ctrl = (flags & kMouseCtrl) != 0;
    // A plain click, or any click on an unselected track in the perspective view, replaces the
    // selection. A Ctrl click on an unselected track adds it; a Ctrl click on a selected track
    // removes it.
    if (!IsSelected() || (!ctrl && MapView_Services()->GetViewKind(view) == kViewPerspective)) {
        if (!ctrl) {
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
        }
        Select(doc, pick, true);
    } else if (ctrl) {
        doc->MakeUndoDeselectAction();
        Deselect(doc, pick, true);
    } else {
        // Already selected: only the selected segment follows the click.
        Select(doc, pick, true);
    }
    doc->Prop_UpdateSelection();
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}

bool CSplineTrack::OnPopupMenu(CMapView* view, int x, int y, int, CPickObject* pick)
{
    m_Menu.m_pTrack = this;
    // A click on the track itself leaves the segment null, which disables Split in the menu.
    m_Menu.m_pSegment = nullptr;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        if (s == pick)
            m_Menu.m_pSegment = s;
    m_Menu.m_pView = view;
    MapView_Services()->DisplayObjectMenu(view, x, y, &m_Menu);
    return true;
}

// A segment's end and the next segment's start are separate members, and both are visited.
void CSplineTrack::ForEachPoint(void (*fn)(vec3* p, void* data), void* data)
{
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s))
        for (vec3* p : {&s->m_p0, &s->m_p1, &s->m_p2, &s->m_p3})
            fn(p, data);
}

void CSplineTrack::GetWorldMinsMaxs(vec3* mins, vec3* maxs)
{
    // An empty track reports a zero box at the origin.
    if (!m_Segments.head) {
        *mins = *maxs = vec3::zero;
        return;
    }
    // The box covers the control points; a Bezier curve stays inside their convex hull, so the box
    // covers the whole curve.
    vec3 box[2] = {vec3::bogus_max, vec3::bogus_min};
    ForEachPoint(
        [](vec3* p, void* data) {
            vec3* b = static_cast<vec3*>(data);
            for (int a = 0; a < 3; ++a) {
                b[0][a] = std::fmin(b[0][a], (*p)[a]);
                b[1][a] = std::fmax(b[1][a], (*p)[a]);
            }
        },
        box);
    *mins = box[0];
    *maxs = box[1];
}

void CSplineTrack::GetObjectMinsMaxs(vec3* mins, vec3* maxs) { GetWorldMinsMaxs(mins, maxs); }

vec3 CSplineTrack::GetObjectWorldPos()
{
    vec3 mins, maxs;
    GetWorldMinsMaxs(&mins, &maxs);
    return (mins + maxs) * 0.5f;
}

// Every point moves by the same delta, so the box centre lands on pos. A centre at (0,0,0) moved
// to (10,0,0) shifts each point by 10 in x.
void CSplineTrack::SetObjectWorldPos(const vec3& pos, COrvexDoc*)
{
    vec3 delta = pos - GetObjectWorldPos();
    ForEachPoint([](vec3* p, void* data) { *p = *p + *static_cast<vec3*>(data); }, &delta);
    MarkAllDirty();
}

// The points turn about the box centre, with the offset multiplied by the matrix from the left,
// and then the base records the transform.
void CSplineTrack::SetObjectTransform(const mat3x3& m, COrvexDoc* doc)
{
    struct Turn {
        vec3 origin;
        const mat3x3* m;
    } turn{GetObjectWorldPos(), &m};
    ForEachPoint(
        [](vec3* p, void* data) {
            const Turn* t = static_cast<const Turn*>(data);
            *p = (*p - t->origin) * *t->m + t->origin;
        },
        &turn);
    MarkAllDirty();
    CMapObject::SetObjectTransform(m, doc);
}

// Each point goes through the edit in double precision and is then stored back as float.
void CSplineTrack::CarryPoints(const EditMap& edit)
{
    ForEachPoint(
        [](vec3* p, void* data) { *p = static_cast<const EditMap*>(data)->Apply(dvec3(*p)).ToFloat(); },
        const_cast<EditMap*>(&edit));
    MarkAllDirty();
}

void CSplineTrack::MoveObject(const dvec3& delta, COrvexDoc*) { CarryPoints(EditMap::Move(delta)); }

void CSplineTrack::TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc)
{
    CarryPoints(EditMap::Turn(m, centre));
    // What the base keeps of a turn (the pose in the track mode).
    CMapObject::SetObjectTransform(m.ToFloat(), doc);
}

const char* CSplineTrack::GetRootName() { return "SplineTrack"; }

// Layout: base record, motion flag, index of the selected segment (-1 for none), segment count,
// then four points with start, end and duration for each segment, then the rotation, field-of-view
// and event keys. The base's result is not checked; only the file's failure state decides.
bool CSplineTrack::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::WriteToFile(file, doc, version);
    MAP_WriteInt(file, m_bMotion ? 1 : 0);
    int selected = -1;
    int n = 0;
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s), ++n)
        if (s == m_pSelectedSegment)
            selected = n;
    MAP_WriteInt(file, selected);
    MAP_WriteInt(file, n);
    for (CSplineSegment* s = m_Segments.head; s; s = NextOf(s)) {
        for (const vec3* p : {&s->m_p0, &s->m_p1, &s->m_p2, &s->m_p3})
            MAP_WriteVec3(file, p);
        MAP_WriteInt(file, s->m_nStart);
        MAP_WriteInt(file, s->m_nEnd);
        MAP_WriteInt(file, s->m_nDuration);
    }
    WriteKeys(file, &m_RotationKeys);
    WriteKeys(file, &m_FieldOfViewKeys);
    WriteKeys(file, &m_EventKeys);
    return !file->HasFailed();
}

bool CSplineTrack::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    if (!CMapObject::ReadFromFile(file, doc, version))
        return false;
    // Old meshes and segments go first; the segments read in are marked dirty, so their meshes are
    // rebuilt.
    FreeSegmentMeshes();
    m_Segments.ReleaseList();
    m_pSelectedSegment = nullptr;
    m_bMotion = MAP_ReadInt(file) != 0;
    const int selected = MAP_ReadInt(file);
    int n = 0;
    if (!MAP_ReadCount(file, &n, kSegmentBytes))
        return false;
    // Each segment joins the list before its fields are read, so a failed read leaves it owned. A
    // selected index outside the range selects nothing.
    for (int i = 0; i < n; ++i) {
        auto* s = new CSplineSegment;
        s->SetParent(this);
        s->m_bDirty = true;
        m_Segments.AddItem(s);
        for (vec3* p : {&s->m_p0, &s->m_p1, &s->m_p2, &s->m_p3})
            MAP_ReadVec3(file, p);
        s->m_nStart = MAP_ReadInt(file);
        s->m_nEnd = MAP_ReadInt(file);
        s->m_nDuration = MAP_ReadInt(file);
        if (i == selected)
            m_pSelectedSegment = s;
        if (MAP_ReadFailed(file))
            return false;
    }
    return ReadKeys(file, &m_RotationKeys) && ReadKeys(file, &m_FieldOfViewKeys) &&
           ReadKeys(file, &m_EventKeys) && !MAP_ReadFailed(file);
}

// Adding to the map also deselects, and the handles exist only while the track is selected.
void CSplineTrack::OnAddToMap(COrvexDoc* doc)
{
    CMapObject::OnAddToMap(doc);
    // Deselected: the control points go with the selection.
    if (!m_Manipulators.empty())
        FreeManipulators(doc);
}

void CSplineTrack::OnRemoveFromMap(COrvexDoc* doc)
{
    // Deleted or undone: the track may live on in an undo step, but no
    // window edits a track the map no longer holds.
    if (sysDocDialogs)
        sysDocDialogs->ForgetTrack(this);
    // The handles go before the document's edited track is cleared.
    FreeManipulators(doc);
    if (doc) {
        CSplineTrack* edited = nullptr;
        doc->GetEditSplineTrack(&edited, nullptr);
        if (edited == this)
            doc->SetEditSplineTrack(nullptr, nullptr);
    }
    CMapObject::OnRemoveFromMap(doc);
}

void CSplineTrack::OnAddToSelection(COrvexDoc* doc)
{
    // Handles are built only when none exist, so a second selection does not duplicate them.
    CMapObject::OnAddToSelection(doc);
    if (m_Manipulators.empty())
        BuildManipulators(doc);
}

int CSplineTrack::GetClass() { return kClassSplineTrack; }

// The copy holds the same points, times, keys, segment identities and selected segment, but no
// meshes and no handles.
CMapObject* CSplineTrack::Clone() { return new CSplineTrack(*this); }

int CSplineTrack::GetNumRenderMeshes(CMapView*)
{
    // The meshes are updated here, so GetRenderMesh sees current meshes only after this call.
    UpdateSegmentMeshes();
    return m_nMeshCount;
}

CRenderMesh* CSplineTrack::GetRenderMesh(int index, CMapView*) { return GetMesh(index); }

void CSplineTrack::CopyObject(CMapObject* src, COrvexDoc*)
{
    // Only what a pose moves comes back: the control points. Keys, times
    // and the motion flag are never posed. An edit of the segments is an
    // undo step, which takes the pose off for good first, so the saved
    // points always match these one by one; points that do not are left.
    auto* from = dynamic_cast<CSplineTrack*>(src);
    // The source must be another spline track with the same number of segments; segments are then
    // paired by position.
    if (!from || from == this || from->GetSegmentCount() != GetSegmentCount())
        return;
    // Point by point, so the handles' pointers stay good.
    CSplineSegment* d = m_Segments.head;
    for (CSplineSegment* s = from->m_Segments.head; s; s = NextOf(s), d = NextOf(d)) {
        d->m_p0 = s->m_p0;
        d->m_p1 = s->m_p1;
        d->m_p2 = s->m_p2;
        d->m_p3 = s->m_p3;
        d->m_bDirty = true;
    }
}

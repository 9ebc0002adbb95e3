#pragma once
// The native map file (".ovx"): one whole document, written and read with the
// MAP_ primitives. Object records are a class id, a subclass and the
// object's own record; the same version word goes to every record.
//
// Reading never ends the program: a damaged, cut or foreign file makes
// ReadOrvexMap answer false with a message, and frees what it had read.
#include "editor/model/COrientation.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"

class CFile;
class CMapObject;
class COrvexDoc;

// "ovxm" with the first character in the most significant byte.
constexpr int MAP_FILE_TAG = 0x6F76786D;
constexpr int MAP_FILE_MAGIC = 0x050BBA51;
constexpr int MAP_FILE_FORMAT_VERSION = 1;

// The stored state of one map view (304 bytes in the file). The views copy
// their fields in and out of it; a document without views keeps these.
struct MapViewState {
    // Defaults are a new map view's.
    MapViewState();

    int viewKind = 0;
    int lastViewKind = 0;
    COrientation axes2D;
    COrientation camera;  // angles (0, 0, 90)
    bool gridVisible = true;
    float clipDistance = 8000.0f;
    float inverseScale = 2.0f;
    float scale = 0.5f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float fov = 90.0f;
    vec3 cameraPos{0.0f, -1024.0f, 0.0f};
    float thumbnailSize = 64.0f;
    float textureScroll = 0.0f;
    bool gridSnap = true;
    float gridSize = 16.0f;
    bool wireframe = false;
    bool selectedWireframe = true;
    bool shaded = true;
    bool entityNames = true;

    // A view of the given kind as a new document's pane holds it.
    static MapViewState ForKind(int kind);
};
constexpr int MAP_VIEW_STATE_BYTES = 304;
constexpr int MAP_VIEW_COUNT = 4;
constexpr int MAP_PANE_SIZE_COUNT = 6;

// What the native file needs from a document's frame: the state of its four
// views in pane order (upper-left, upper-right, lower-left, lower-right) and
// its six splitter sizes. The child frame implements this next to IDocViews
// (the native file finds it through COrvexDoc::GetViews). A document without
// it writes the states of a new document's panes and sizes 0, and reads the
// stored ones past.
class IMapFileViews {
public:
    virtual ~IMapFileViews() = default;
    virtual void GetViewState(int pane, MapViewState* out) = 0;
    // Stores every field, clears the drag box, sets the view kind (which may
    // reset the 2D axes) and then the last view kind.
    virtual void SetViewState(int pane, const MapViewState& state) = 0;
    virtual void GetPaneSizes(int sizes[MAP_PANE_SIZE_COUNT]) = 0;
    // Kept and applied when the frame is next sized.
    virtual void SetPaneSizesDeferred(const int sizes[MAP_PANE_SIZE_COUNT]) = 0;
};

// Writes the whole document. False when the file reports a failed write.
bool WriteOrvexMap(CFile* file, COrvexDoc* doc);
// Fills a newly created document. False when the file is refused or damaged;
// the reason is in *error when given (empty for a refusal that the game
// binding has already shown).
bool ReadOrvexMap(CFile* file, COrvexDoc* doc, CString* error = nullptr);

void MAP_WriteViewState(CFile* file, const MapViewState* state);
// Reads one state; a camera coordinate beyond +-65536 becomes 0 and zeroes
// the camera angles.
void MAP_ReadViewState(CFile* file, MapViewState* state);

// Class id, subclass, then the object's record.
bool MAP_WriteObject(CFile* file, COrvexDoc* doc, int version, CMapObject* object);
// A new object, owned by the caller; null (with the file marked damaged) for
// a class that neither the game nor the editor knows, or a damaged record.
CMapObject* MAP_ReadObject(CFile* file, COrvexDoc* doc, int version);
bool MAP_WriteObjectList(CFile* file, COrvexDoc* doc, int version, CLinkedList<CMapObject>* list);
// Appends every object read at the tail of list; false, with the objects
// read so far still in list, on a damaged record.
bool MAP_ReadObjectList(CFile* file, COrvexDoc* doc, int version, CLinkedList<CMapObject>* list);

// Saves to path: the file is written beside the old one and renamed over it
// only when complete. On failure the old file is untouched, *error says why
// and the document stays modified; on success it is marked unmodified.
bool MAP_SaveDocument(COrvexDoc* doc, const char* nativePath, CString* error);
// Loads a newly created document from path; false with *error on failure.
bool MAP_LoadDocument(COrvexDoc* doc, const char* nativePath, CString* error);

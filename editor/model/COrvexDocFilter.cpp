// The Brush Filter submenu, the brush and model toggles and the Select Brushes
// By Attributes items. What a content class means for an object is the
// object's own answer (GetFilterState), so the document knows no brush contents.
#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"

namespace {
constexpr unsigned kFirstFilterFlagId = 35033;
constexpr int kBrushTypeBits = 0x4 | 0x8;  // free brushes and brushes owned by an entity
constexpr int kModelTypeBits = 0x10;
}  // namespace

// --- the filter flags

void COrvexDoc::OnToolsBrushfilterNodraw() { ToggleFilterFlag(CObjectFilter::kNoDraw); }
void COrvexDoc::OnToolsBrushfilterSolid() { ToggleFilterFlag(CObjectFilter::kSolid); }
void COrvexDoc::OnToolsBrushfilterWindow() { ToggleFilterFlag(CObjectFilter::kWindow); }
void COrvexDoc::OnToolsBrushfilterWater() { ToggleFilterFlag(CObjectFilter::kWater); }
void COrvexDoc::OnToolsBrushfilterAreaportal() { ToggleFilterFlag(CObjectFilter::kAreaportal); }
void COrvexDoc::OnToolsBrushfilterDetail() { ToggleFilterFlag(CObjectFilter::kDetail); }
void COrvexDoc::OnToolsBrushfilterNoshadow() { ToggleFilterFlag(CObjectFilter::kNoShadow); }
void COrvexDoc::OnToolsBrushfilterAlwaysshadow() { ToggleFilterFlag(CObjectFilter::kAlwaysShadow); }
void COrvexDoc::OnToolsBrushfilterMonsteclip() { ToggleFilterFlag(CObjectFilter::kMonsterClip); }
void COrvexDoc::OnToolsBrushfilterPlayerclip() { ToggleFilterFlag(CObjectFilter::kPlayerClip); }
void COrvexDoc::OnToolsBrushfilterCoronablock() { ToggleFilterFlag(CObjectFilter::kCoronaBlock); }
void COrvexDoc::OnToolsBrushfilterCameraclip() { ToggleFilterFlag(CObjectFilter::kCameraClip); }
void COrvexDoc::OnToolsBrushfilterSkybox() { ToggleFilterFlag(CObjectFilter::kSkybox); }
void COrvexDoc::OnToolsBrushfilterSkyportal() { ToggleFilterFlag(CObjectFilter::kSkyPortal); }

void COrvexDoc::ToggleFilterFlag(int index)
{
    m_ObjectFilter.m_flags[index] = !m_ObjectFilter.m_flags[index];
    OnObjectFilterChange();
}

void COrvexDoc::OnUpdateToolsBrushfilterFlag(CCmdUI* cmdUI)
{
    const unsigned index = cmdUI->m_nID - kFirstFilterFlagId;
    cmdUI->Enable(true);
    cmdUI->SetCheck(index < unsigned(CObjectFilter::kNumClasses) && m_ObjectFilter.m_flags[index] ? 1 : 0);
}

void COrvexDoc::OnToolsBrushfilterFilterall()
{
    m_ObjectFilter.SetBrushFilters(true);
    OnObjectFilterChange();
}

void COrvexDoc::OnToolsBrushfilterFilternone()
{
    m_ObjectFilter.SetBrushFilters(false);
    OnObjectFilterChange();
}

void COrvexDoc::OnToolsBrushfilterFilterallclip()
{
    m_ObjectFilter.m_flags[CObjectFilter::kMonsterClip] = true;
    m_ObjectFilter.m_flags[CObjectFilter::kPlayerClip] = true;
    m_ObjectFilter.m_flags[CObjectFilter::kCameraClip] = true;
    OnObjectFilterChange();
}

void COrvexDoc::OnToolsBrushfilterFilterallsky()
{
    m_ObjectFilter.m_flags[CObjectFilter::kSkybox] = true;
    m_ObjectFilter.m_flags[CObjectFilter::kSkyPortal] = true;
    OnObjectFilterChange();
}

void COrvexDoc::OnToolsBrushfilterReapplyfilter() { OnObjectFilterChange(); }

// --- the filter pass

int COrvexDoc::ApplyObjectFilter(CMapObject* object, void* record, void*)
{
    ObjectFilterRecord* r = static_cast<ObjectFilterRecord*>(record);
    COrvexDoc* doc = r->doc;
    switch (object->GetFilterState(doc, r->filter)) {
    case CMapObject::kFilterHide:
        if (object->GetHolder() == &doc->m_SelectedObjectList)
            SelectThroughTop(doc, object, false);
        object->SetVisible(doc, false);
        break;
    case CMapObject::kFilterShow:
        object->SetVisible(doc, true);
        break;
    default:
        break;
    }
    doc->Prop_UpdateObjectState(object);
    return 0;
}

void COrvexDoc::OnObjectFilterChange()
{
    // Deselecting a grouped or owned object moves its companions too, so the
    // pass goes over the objects as they were when it began, each once.
    ObjectFilterRecord record{&m_ObjectFilter, this};
    WalkObjects(
        [](CMapObject* object, COrvexDoc*, void* data) {
            ApplyObjectFilter(object, data, nullptr);
            return false;
        },
        &record, true, true);
    UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawEditViews);
}

// --- brush and model toggles

namespace {
bool SharesBits(CMapObject* object, void* data) { return (object->GetObjectTypeBits() & *static_cast<int*>(data)) != 0; }
}  // namespace

int COrvexDoc::WalkShowObjectsWithBits(CMapObject* object, void* doc, void* data)
{
    COrvexDoc* d = static_cast<COrvexDoc*>(doc);
    if (!object->IsVisible() && SharesBits(object, data)) {
        object->SetVisible(d, true);
        d->Prop_UpdateObjectState(object);
    }
    return 0;
}

int COrvexDoc::WalkHideObjectsWithBits(CMapObject* object, void* doc, void* data)
{
    COrvexDoc* d = static_cast<COrvexDoc*>(doc);
    if (object->IsVisible() && SharesBits(object, data)) {
        object->SetVisible(d, false);
        d->Prop_UpdateObjectState(object);
    }
    return 0;
}

void COrvexDoc::ToggleObjectsWithBits(int typeBits, bool* hidden)
{
    // Selected objects are never touched: only the unselected list is walked.
    WalkObjects(
        *hidden ? +[](CMapObject* o, COrvexDoc* d, void* bits) { return WalkShowObjectsWithBits(o, d, bits) != 0; }
                : +[](CMapObject* o, COrvexDoc* d, void* bits) { return WalkHideObjectsWithBits(o, d, bits) != 0; },
        &typeBits, true, false);
    *hidden = !*hidden;
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Sys_RedrawWindows(kRedrawEditViews);
}

void COrvexDoc::OnViewTogglebrushes() { ToggleObjectsWithBits(kBrushTypeBits, &m_bBrushesHidden); }

void COrvexDoc::OnViewHideshownalmeshs() { ToggleObjectsWithBits(kModelTypeBits, &m_bModelsHidden); }

void COrvexDoc::OnToolsSelectbrushesbyattributesNodraw()
{
    UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawEditViews);
}

// --- the command tables

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::FilterCommands()
{
    // In the submenu's order; each flag's id is 35033 plus its index.
    static const std::vector<DocCommand> commands = {
        {35047, "Filter All", "", &COrvexDoc::OnToolsBrushfilterFilterall, nullptr},
        {35048, "Filter None", "", &COrvexDoc::OnToolsBrushfilterFilternone, nullptr},
        {35052, "Re-Apply Filter", "", &COrvexDoc::OnToolsBrushfilterReapplyfilter, nullptr},
        {0, "", "", nullptr, nullptr},
        {35049, "Filter All Clip", "", &COrvexDoc::OnToolsBrushfilterFilterallclip, nullptr},
        {35050, "Filter All Sky", "", &COrvexDoc::OnToolsBrushfilterFilterallsky, nullptr},
        {0, "", "", nullptr, nullptr},
        {35037, "Areaportal", "", &COrvexDoc::OnToolsBrushfilterAreaportal, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35033, "No Draw", "", &COrvexDoc::OnToolsBrushfilterNodraw, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35034, "Solid", "", &COrvexDoc::OnToolsBrushfilterSolid, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35035, "Window", "", &COrvexDoc::OnToolsBrushfilterWindow, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35036, "Water", "", &COrvexDoc::OnToolsBrushfilterWater, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35038, "Detail", "", &COrvexDoc::OnToolsBrushfilterDetail, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35039, "No Shadow", "", &COrvexDoc::OnToolsBrushfilterNoshadow, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35040, "Always Shadow", "", &COrvexDoc::OnToolsBrushfilterAlwaysshadow,
         &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35041, "Monster Clip", "", &COrvexDoc::OnToolsBrushfilterMonsteclip,
         &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35042, "Player Clip", "", &COrvexDoc::OnToolsBrushfilterPlayerclip, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35044, "Camera Clip", "", &COrvexDoc::OnToolsBrushfilterCameraclip, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35043, "Corona Block", "", &COrvexDoc::OnToolsBrushfilterCoronablock,
         &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35045, "Sky Box", "", &COrvexDoc::OnToolsBrushfilterSkybox, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        {35046, "Sky Portal", "", &COrvexDoc::OnToolsBrushfilterSkyportal, &COrvexDoc::OnUpdateToolsBrushfilterFlag},
        // Not in the submenu: Toggle Brushes is a View menu item, which the
        // main frame also sends for the '[' key; the model toggle has no item.
        {35091, "Toggle Brushes\t]", "", &COrvexDoc::OnViewTogglebrushes, nullptr},
        {35090, "", "", &COrvexDoc::OnViewHideshownalmeshs, nullptr},
    };
    return commands;
}

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::SelectByAttributeCommands()
{
    static const std::vector<DocCommand> commands = [] {
        const struct {
            unsigned id;
            const char* text;
        } items[] = {{35053, "No Draw"},      {35054, "Solid"},        {35055, "Window"},
                     {35066, "Water"},        {35056, "Areaportal"},   {35057, "Detail"},
                     {35058, "No Shadow"},    {35059, "Always Shadow"}, {35060, "Monster Clip"},
                     {35061, "Player Clip"},  {35062, "Camera Clip"},  {35063, "Corona Block"},
                     {35064, "Sky Box"},      {35065, "Sky Portal"}};
        std::vector<DocCommand> table;
        for (const auto& item : items)
            table.push_back({item.id, item.text, "", &COrvexDoc::OnToolsSelectbrushesbyattributesNodraw, nullptr});
        return table;
    }();
    return commands;
}

void COrvexDoc::AddDocCommands(CCmdTarget* target, const std::vector<DocCommand>& commands)
{
    for (const DocCommand& command : commands) {
        if (!command.id || !command.run)
            continue;  // a separator
        auto run = command.run;
        auto update = command.update;
        CCmdTarget::UpdateHandler onUpdate;
        if (update)
            onUpdate = [this, update](unsigned, CCmdUI* cmdUI) { (this->*update)(cmdUI); };
        target->AddCommand(command.id, [this, run](unsigned) { (this->*run)(); }, onUpdate);
    }
}

void COrvexDoc::AddFilterCommands(CCmdTarget* target)
{
    AddDocCommands(target, FilterCommands());
    AddDocCommands(target, SelectByAttributeCommands());
}

/*
 * Shows the properties shared by the selected objects, or by the game's worldspawn, and writes the
 * user's changes back. LoadProperties merges each selected object's list into m_merged and copies
 * it into m_baseline, and the two lists stay in step by position. ShowPropEditor opens one merged
 * entry in a text field, a choice list, a colour swatch or a script button, and each edit changes
 * only that entry. ApplyProps writes the entries that differ from their baseline and makes them
 * the new baseline. PropChange re-reads a property from the objects, and it is deferred while
 * ApplyProps runs. The panel also binds the document to both trees and handles the name, the
 * texture filter, the nudge amount and the rows of the properties dialogs, which point into
 * m_merged.
 */
#include "editor/dialogs/CObjPropView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CColorStatic.h"
#include "editor/dialogs/CFilterEdit.h"
#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjectCreatorTree.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/dialogs/CRealtimeColorDialog.h"
#include "editor/dialogs/CScriptDialog.h"
#include "editor/dialogs/CSelectionColorPreview.h"
#include "editor/dialogs/CValueText.h"
#include "editor/model/CEntity.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"

namespace {
// The views redrawn after values are written (OnApply and the colour and script dialogs); the
// value is passed to Sys_RedrawWindows as it stands.
constexpr int kEditViews = -129;
// Redrawn when a colour preview changes a worldspawn property while the document shows lighting.
constexpr int kPerspectiveViews = 1;
// Redrawn after the texture filter changes.
constexpr int kTextureViews = 128;
// Each choice row stores its index in the choice list under this role.
constexpr int kChoiceRole = Qt::UserRole;

// Null becomes an empty string, so a control fed a missing name or value shows nothing.
QString FromBytes(const char* text) { return QString::fromUtf8(text ? text : ""); }
// The UTF-8 bytes of the text, the reverse of FromBytes.
CString Bytes(const QString& text) { return CString(text.toUtf8().constData()); }

// The lists link through a base next pointer, and the cast gives it the element type; item must
// not be null and every node of the list must really be a T.
template <class T>
T* Next(T* item)
{
    return static_cast<T*>(item->next);
}

// Names match regardless of case and values must match exactly; null counts as empty in both, so a
// null value and an empty one are the same.
bool SameName(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }
bool SameValue(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// The live colour of the colour dialog, forwarded to whichever preview runs.
struct ColorRun {
    // The merged property being edited; every live colour is written into it.
    CObjPropView::CDProp* prop;
    CSelectionColorPreview* selection;  // null in worldspawn mode
    CObjProp* worldspawn;               // the worldspawn property previewed
    // Checked for view lighting before the perspective views are redrawn; it may be null.
    COrvexDoc* doc;
};

// The live callback of CRealtimeColorDialog; data is the ColorRun on RunColorDialog's stack. The
// colour goes to the merged property and to one preview only: the selection's when there is one,
// else the worldspawn property. The perspective views are redrawn only while lighting is on.
void OnLiveColor(int colour, void* data)
{
    ColorRun* run = static_cast<ColorRun*>(data);
    const CString text = CValueText::TextFromPacked(colour);
    run->prop->SetString(text);
    if (run->selection) {
        run->selection->Apply(text);
    } else if (run->worldspawn) {
        run->worldspawn->SetString(text);
        if (run->doc && run->doc->GetViewLightingFlag())
            Sys_RedrawWindows(kPerspectiveViews);
    }
}
}  // namespace

// The panel constructed last; only that same panel's destructor clears it.
CObjPropView* CObjPropView::s_instance = nullptr;

// Builds the controls from top to bottom, wires their signals and then publishes itself and its
// group tree through the globals before the first fill. Without a document, UpdateSelection and
// RebuildDocument leave every control off.
CObjPropView::CObjPropView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    m_creatorTree = new CObjectCreatorTree(this);
    m_creatorTree->setObjectName("creatorTree1028");
    m_creatorTree->setMaximumHeight(120);
    layout->addWidget(m_creatorTree);

    auto* nudgeRow = new QHBoxLayout;
    nudgeRow->addWidget(new QLabel("Nudge Amount:", this));
    m_nudgeEdit = new CFilterEdit(this);
    m_nudgeEdit->setObjectName("nudge1015");
    nudgeRow->addWidget(m_nudgeEdit);
    layout->addLayout(nudgeRow);

    auto* filterGroup = new QGroupBox("Texture Filter", this);
    auto* filterRow = new QHBoxLayout(filterGroup);
    m_filterBox = new QComboBox(filterGroup);
    m_filterBox->setObjectName("textureFilter1016");
    // Editable so that any filter can be typed; NoInsert keeps typed text out of the list, which
    // FillTextureFilterCombo fills only from the document's history.
    m_filterBox->setEditable(true);
    m_filterBox->setInsertPolicy(QComboBox::NoInsert);
    m_setFilterButton = new QPushButton("&Set", filterGroup);
    m_setFilterButton->setObjectName("setFilter1027");
    filterRow->addWidget(m_filterBox, 1);
    filterRow->addWidget(m_setFilterButton);
    layout->addWidget(filterGroup);

    auto* selection = new QGroupBox("Selection", this);
    auto* selectionLayout = new QVBoxLayout(selection);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Name:", selection));
    m_nameEdit = new QLineEdit(selection);
    m_nameEdit->setObjectName("name1005");
    // Caps the typed name at 64 characters; OnChangeName cuts the text to the same length.
    m_nameEdit->setMaxLength(64);
    m_setNameButton = new QPushButton("Set", selection);
    m_setNameButton->setObjectName("setName1013");
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addWidget(m_setNameButton);
    selectionLayout->addLayout(nameRow);

    auto* props = new QGroupBox("Properties", selection);
    auto* propsLayout = new QVBoxLayout(props);
    m_propBox = new QComboBox(props);
    m_propBox->setObjectName("property1010");
    propsLayout->addWidget(m_propBox);
    auto* valueRow = new QHBoxLayout;
    m_valueEdit = new CFilterEdit(props);
    m_valueEdit->setObjectName("value1012");
    m_swatch = new CColorStatic(props);
    m_swatch->setObjectName("swatch1034");
    m_swatch->setFixedSize(24, 20);
    // "Edit Scipt" sits where the swatch does: a property shows one of them.
    m_scriptButton = new QPushButton("Edit Scipt", props);
    m_scriptButton->setObjectName("editScript1035");
    valueRow->addWidget(m_valueEdit, 1);
    valueRow->addWidget(m_swatch);
    valueRow->addWidget(m_scriptButton);
    propsLayout->addLayout(valueRow);
    m_choiceList = new QListWidget(props);
    m_choiceList->setObjectName("choices1031");
    // Lists a property's choices: pick one for a property with a subtype, check boxes for an
    // integer's flags.
    m_choiceList->setSelectionMode(QAbstractItemView::SingleSelection);
    propsLayout->addWidget(m_choiceList);
    m_applyButton = new QPushButton("&Apply", props);
    m_applyButton->setObjectName("apply1011");
    propsLayout->addWidget(m_applyButton);
    selectionLayout->addWidget(props);
    layout->addWidget(selection);

    // Shows "<" or ">" by whether the modeless properties dialog is visible;
    // UpdatePropertiesButton keeps it current.
    m_toggleButton = new QPushButton("<", this);
    m_toggleButton->setObjectName("properties1192");
    layout->addWidget(m_toggleButton);

    m_groupTree = new CObjGroupTree(this);
    m_groupTree->setObjectName("groupTree1007");
    // The tree reports the selection changes it makes to this panel.
    m_groupTree->SetPanel(this);
    layout->addWidget(m_groupTree, 1);

    // textEdited fires on the user's typing only, not on setText, so the panel's own refills never
    // count as edits.
    connect(m_valueEdit, &QLineEdit::textEdited, this, [this](const QString& t) { OnChangeValue(t); });
    // Return applies only when Apply is enabled, that is, when something has changed.
    connect(m_valueEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_applyButton->isEnabled())
            OnApply();
    });
    // activated fires on the user's choice only; the panel's own setCurrentIndex calls are also
    // blocked.
    connect(m_propBox, &QComboBox::activated, this, [this](int) { ShowPropEditor(); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& t) { OnChangeName(t); });
    connect(m_nameEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_setNameButton->isEnabled())
            OnSetName();
    });
    connect(m_setNameButton, &QPushButton::clicked, this, [this] { OnSetName(); });
    // Picking a history entry sets the filter at once; typing only updates the Set button.
    connect(m_filterBox, &QComboBox::activated, this, [this](int i) { OnSelChangeTextureFilter(i); });
    connect(m_filterBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { UpdateSetFilterButton(); });
    connect(m_filterBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_setFilterButton->isEnabled())
            OnSetTextureFilter();
    });
    connect(m_setFilterButton, &QPushButton::clicked, this, [this] { OnSetTextureFilter(); });
    connect(m_nudgeEdit, &QLineEdit::textEdited, this, [this](const QString& t) { OnChangeNudge(t); });
    // A plain click picks a value only for a property with a subtype; flag rows act through their
    // check boxes and itemChanged.
    connect(m_choiceList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_pCurrent && m_pCurrent->GetSubType())
            OnClickChoice(m_choiceList->row(item), false);
    });
    connect(m_choiceList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnChoiceItemChanged(item); });
    m_swatch->SetOnClick([this] { OnClickColor(); });
    connect(m_scriptButton, &QPushButton::clicked, this, [this] { OnEditScript(); });
    connect(m_toggleButton, &QPushButton::clicked, this, [this] { OnToggleProperties(); });

    // Published only after every control exists, since anything that reaches the panel through
    // these globals may touch any of them.
    s_instance = this;
    sysPropertyPanel = this;
    sysObjectTree = m_groupTree;

    // The first fill has no document, so both trees start empty and disabled.
    m_creatorTree->BuildTree(nullptr);
    UpdateSelection();
    RebuildDocument();
}

// The dialog rows point into m_merged, which is destroyed with the panel, so they are cleared
// first. Each global is cleared only while it still points here, so a newer panel stays published.
CObjPropView::~CObjPropView()
{
    ClearDialogLists();
    if (sysPropertyPanel == this)
        sysPropertyPanel = nullptr;
    if (sysObjectTree == m_groupTree)
        sysObjectTree = nullptr;
    if (s_instance == this)
        s_instance = nullptr;
    // The trees go with the panel: the document keeps no handle to them.
    m_groupTree->SetDocument(nullptr);
}

// Maps a property type to the filter code passed to CFilterEdit::SetFilter; any type not listed,
// such as script, gets 0. The codes are passed on as they stand.
int CObjPropView::FilterForType(int type)
{
    switch (type) {
    // An integer field shows a decimal point typed into it, so that Apply
    // can refuse the value rather than take the digits around the point as
    // another number.
    case CObjProp::integer:
        return 37;
    case CObjProp::facing:
        return 101;
    case CObjProp::floatnum:
        return 37;
    case CObjProp::vector:
        return 5;
    case CObjProp::color:
        return 21;
    default:
        return 0;
    }
}

// The object whose name the Name field shows and sets. With one object selected it is that object.
// With several it is the single entity that owns others and has a UID other than -1, and only if
// every other selected object names it as owner. A second such owner, or any object it does not
// own, gives null. Example: a door with UID 7 and two brushes with owner UID 7 give the door; add
// a lone light and the result is null.
CMapObject* CObjPropView::NamedObject(COrvexDoc* doc)
{
    if (!doc)
        return nullptr;
    CMapObject* head = doc->GetSelectedObjectList()->head;
    if (!head || !head->next)
        return head;
    // A door selected is the door and its brushes: the one object named is
    // the owner of all the rest.
    CMapObject* owner = nullptr;
    for (CMapObject* o = head; o; o = Next(o)) {
        auto* entity = dynamic_cast<CEntity*>(o);
        if (entity && entity->GetOwnedCount() > 0 && o->GetUID() != -1) {
            if (owner)
                return nullptr;
            owner = o;
        }
    }
    if (!owner)
        return nullptr;
    for (CMapObject* o = head; o; o = Next(o))
        if (o != owner && o->GetOwnerUID() != owner->GetUID())
            return nullptr;
    return owner;
}

CLinkedList<CObjProp>* CObjPropView::WorldspawnProps(COrvexDoc* doc) const
{
    // Null without a document or without a game plugin; the plugin supplies the list.
    CPluginGame* game = doc ? doc->GamePlugin() : nullptr;
    return game ? game->GetWorldspawnProps(doc) : nullptr;
}

// --- document

void CObjPropView::SetDocument(COrvexDoc* doc)
{
    // Rebuilds even when doc is already the shown document, so both trees are emptied and
    // refilled.
    m_pDoc = doc;
    RebuildDocument();
}

bool CObjPropView::ShowsDocument(const COrvexDoc* doc) const
{
    // All four must agree: the document set, the one last rebuilt and the group tree's; a null doc
    // is never shown.
    return doc && m_pDoc == doc && m_pShownDoc == doc && m_groupTree->Document() == doc;
}

void CObjPropView::DocumentDestroyed(COrvexDoc* doc)
{
    // Only a document held in one of the panel's three places resets it; any other document is
    // ignored.
    if (!doc || (doc != m_pDoc && doc != m_pShownDoc && doc != m_groupTree->Document()))
        return;
    // Its objects go with it: the tree lets go without touching them.
    m_groupTree->ForgetDocument();
    // ForgetDocument ran first, so the SetDocument(null) inside RebuildDocument has no document
    // left whose item handles it would clear.
    m_pDoc = nullptr;
    RebuildDocument();
    // The merged list and the dialog rows may still hold values read from the dying document's
    // objects; ClearEditor drops them.
    ClearEditor();
}

// The group tree is bound and emptied before BuildTree fills it at the end. Without a document the
// controls are switched off and the function returns before reading anything from it.
void CObjPropView::RebuildDocument()
{
    m_pShownDoc = m_pDoc;
    m_creatorTree->BuildTree(m_pDoc);
    m_groupTree->SetDocument(m_pDoc);
    {
        const QSignalBlocker block(m_filterBox);
        m_filterBox->clear();
    }
    m_nudgeEdit->setText("");
    const bool on = m_pDoc != nullptr;
    m_groupTree->setEnabled(on);
    m_filterBox->setEnabled(on);
    m_nudgeEdit->setEnabled(on);
    m_setFilterButton->setEnabled(on);
    m_creatorTree->setEnabled(on);
    if (!m_pDoc)
        return;
    FillTextureFilterCombo();
    m_nudgeEdit->SetFilter(CFilterEdit::kNumberFilter);
    char nudge[64];
    // Three decimals: a nudge factor of 0.5 shows as "0.500".
    std::snprintf(nudge, sizeof nudge, "%.3f", double(m_pDoc->GetNudgeFactor()));
    // setText does not emit textEdited, so showing the rounded value never writes it back to the
    // document.
    m_nudgeEdit->setText(nudge);
    m_groupTree->BuildTree();
}

void CObjPropView::UpdateSelection()
{
    // Any selected object loads the merged properties; no selection or no document empties the
    // editor.
    if (m_pDoc && m_pDoc->GetSelectedObjectCount(-1, -1) > 0) {
        LoadProperties(m_pDoc, false);
        return;
    }
    ClearEditor();
}

// Returns the editor to its state with nothing selected: the lists are released, worldspawn mode
// is off and the controls are disabled. The dialog rows are cleared first because they point into
// the merged list released next.
void CObjPropView::ClearEditor()
{
    ClearDialogLists();
    m_pCurrent = nullptr;
    m_merged.ReleaseList();
    m_baseline.ReleaseList();
    m_bWorldspawn = false;
    m_nameText = "";
    {
        const QSignalBlocker block(m_propBox);
        m_propBox->clear();
    }
    HideValueEditors();
    m_nameEdit->setEnabled(false);
    m_propBox->setEnabled(false);
    m_applyButton->setEnabled(false);
    SetNameText("");
    if (m_frameDialog)
        m_frameDialog->SetListEnabled(false);
    m_setNameButton->setEnabled(false);
}

void CObjPropView::SelectObjectItem(int uid) { m_groupTree->SelectObjectItem(uid); }

// --- merging

void CObjPropView::ClearDialogLists()
{
    // Rows carry pointers into the merged list: none may outlive a rebuild.
    if (m_modeless)
        m_modeless->ClearRows();
    // The frame dialog may be the modeless one, and it is cleared only once.
    if (m_frameDialog && m_frameDialog != m_modeless)
        m_frameDialog->ClearRows();
}

// Fills m_merged from the objects in list or, when list is null, from the worldspawn properties,
// then copies it one for one into m_baseline. BaselineOf, AnyPropChanged, ApplyProps and
// PropChange depend on the two lists staying in step by position. The dialog rows and the current
// pointer are dropped first because the old merged entries are freed.
void CObjPropView::BuildPropList(CLinkedList<CMapObject>* list, COrvexDoc* doc)
{
    ClearDialogLists();
    m_pCurrent = nullptr;
    m_merged.ReleaseList();
    m_baseline.ReleaseList();
    if (list) {
        // Each object's list once: a brush in face mode builds its list of
        // every selected face's numbers anew each time it is asked.
        std::vector<CLinkedList<CObjProp>*> lists;
        // An object without a property list is skipped, so it neither adds properties nor removes
        // any.
        for (CMapObject* o = list->head; o; o = Next(o))
            if (CLinkedList<CObjProp>* props = o->GetPropList(doc))
                lists.push_back(props);
        // What every list holds the first holds too, in the order shown.
        if (!lists.empty())
            for (CObjProp* p = lists[0]->head; p; p = Next(p))
                MergeProp(p, lists);
    } else if (CLinkedList<CObjProp>* props = WorldspawnProps(doc)) {
        // In worldspawn mode every property is kept and none is marked differing, since there is
        // nothing to compare it with.
        for (CObjProp* p = props->head; p; p = Next(p))
            MergeProp(p, {});
    }
    for (CDProp* p = m_merged.head; p; p = Next(p)) {
        // The baseline records each value and differs mark as loaded; edits and Apply are measured
        // against it.
        auto* copy = new CDProp;
        copy->Copy(*p);
        copy->differs = p->differs;
        m_baseline.AddItem(copy);
    }
}

// Adds prop once per name (case ignored), and only if every list holds a property of that name and
// type. Any value that differs exactly marks the entry differs and empties its value. Example: two
// lights with brightness 200 and 300 give brightness, marked differs, with the value ""; if one
// light has no brightness, the property is left out.
void CObjPropView::MergeProp(CObjProp* prop, const std::vector<CLinkedList<CObjProp>*>& lists)
{
    for (CDProp* p = m_merged.head; p; p = Next(p))
        if (SameName(p->GetName(), prop->GetName()))
            return;
    bool differs = false;
    for (CLinkedList<CObjProp>* props : lists) {
        CObjProp* match = nullptr;
        for (CObjProp* p = props->head; p; p = Next(p))
            if (SameName(p->GetName(), prop->GetName()) && p->GetType() == prop->GetType()) {
                match = p;
                break;
            }
        if (!match)
            return;
        if (!SameValue(match->GetString(), prop->GetString()))
            differs = true;
    }
    auto* merged = new CDProp;
    merged->Copy(*prop);
    merged->differs = differs;
    if (differs)
        merged->SetString("");
    m_merged.AddItem(merged);
}

// Rebuilds the editor for the selection, or for worldspawn when worldspawn is true, and reopens
// the last shown property by name, so the same key stays open across selection changes.
void CObjPropView::LoadProperties(COrvexDoc* doc, bool worldspawn)
{
    m_bWorldspawn = worldspawn;
    m_nameText = "";
    {
        const QSignalBlocker block(m_propBox);
        m_propBox->clear();
    }
    HideValueEditors();
    m_nameEdit->setEnabled(true);
    m_propBox->setEnabled(true);
    m_applyButton->setEnabled(true);
    m_pCurrent = nullptr;
    m_setNameButton->setEnabled(false);
    CLinkedList<CMapObject>* source = nullptr;
    if (!worldspawn && doc && doc->GetSelectedObjectList()->head) {
        if (CMapObject* named = NamedObject(doc)) {
            m_nameEdit->setEnabled(true);
            const char* name = named->GetName();
            m_nameText = name ? name : "";
        } else {
            m_nameEdit->setEnabled(false);
        }
        source = doc->GetSelectedObjectList();
    } else {
        m_nameEdit->setEnabled(false);
        // Reached in worldspawn mode, without a document, or with an empty selection; only the
        // last case gives a list, which is empty and merges to nothing.
        source = worldspawn || !doc ? nullptr : doc->GetSelectedObjectList();
    }
    if (!worldspawn && !source) {
        // No document: nothing to merge.
        ClearDialogLists();
        m_merged.ReleaseList();
        m_baseline.ReleaseList();
    } else {
        // In worldspawn mode source is null, which makes BuildPropList read the worldspawn list.
        BuildPropList(source, doc);
    }
    FillPropControls();
    // Index 0 first, so some property is open even when the remembered name is not among the new
    // ones.
    if (m_propBox->count() > 0) {
        const QSignalBlocker block(m_propBox);
        m_propBox->setCurrentIndex(0);
    }
    // Copied because SelectProp leads to ShowPropEditor, which rewrites m_currentName.
    const CString keep = m_currentName;
    SelectProp(keep);
    // A fresh baseline equals the merged values, so Apply starts off.
    m_applyButton->setEnabled(false);
    SetNameText(m_nameText);
}

// Adds one combo entry, and one dialog row when a frame dialog is attached, for each merged
// property in merged order, so combo index n is merged item n. The combo is left with no current
// entry, and callers choose one.
void CObjPropView::FillPropControls()
{
    {
        const QSignalBlocker block(m_propBox);
        m_propBox->clear();
    }
    if (m_frameDialog)
        m_frameDialog->ClearRows();
    if (!m_merged.head) {
        m_propBox->setEnabled(false);
        if (m_frameDialog)
            m_frameDialog->SetListEnabled(false);
        return;
    }
    m_propBox->setEnabled(true);
    if (m_frameDialog)
        m_frameDialog->SetListEnabled(true);
    const QSignalBlocker block(m_propBox);
    for (CDProp* p = m_merged.head; p; p = Next(p)) {
        m_propBox->addItem(FromBytes(p->GetDisplayName()));
        if (m_frameDialog)
            m_frameDialog->AddRow(p);
    }
    m_propBox->setCurrentIndex(-1);
}

// --- the editor of one property

void CObjPropView::HideValueEditors()
{
    m_valueEdit->hide();
    m_choiceList->hide();
    m_swatch->hide();
    m_scriptButton->hide();
}

// Sets the value field with its signals blocked.
void CObjPropView::SetValueText(const char* text)
{
    const QSignalBlocker block(m_valueEdit);
    m_valueEdit->setText(FromBytes(text));
}

void CObjPropView::SetNameText(const char* text)
{
    const QSignalBlocker block(m_nameEdit);
    m_nameEdit->setText(FromBytes(text));
}

// Parses the colour text into three floats for the swatch; CValueText's rules decide the parsing.
void CObjPropView::ShowSwatch(const char* value)
{
    float rgb[3];
    CValueText::ColorFromText(value, rgb);
    m_swatch->SetColor(rgb[0], rgb[1], rgb[2]);
}

// Shows the editors for the combo's current property. The text field always appears, the swatch
// for a colour, the script button for a script, and the choice list when there are choices and
// either a subtype (pick one) or the integer type (flag check boxes). A differing value shows
// empty. Reopening the property already shown does nothing, so an edit in progress is not
// overwritten.
void CObjPropView::ShowPropEditor()
{
    const int index = m_propBox->currentIndex();
    if (index < 0) {
        m_pCurrent = nullptr;
        m_currentName = "";
        HideValueEditors();
        return;
    }
    // Combo index n is merged item n; GetItem gives null past the end.
    CDProp* prop = m_merged.GetItem(unsigned(index));
    if (prop && prop == m_pCurrent)
        return;
    HideValueEditors();
    if (!prop) {
        m_pCurrent = nullptr;
        m_currentName = "";
        return;
    }
    m_valueEdit->setEnabled(true);
    m_valueEdit->show();
    SetValueText(prop->differs ? "" : prop->GetString());
    if (prop->GetType() == CObjProp::color) {
        ShowSwatch(prop->GetString());
        m_swatch->show();
    } else if (prop->GetType() == CObjProp::script) {
        m_scriptButton->show();
    }
    m_valueEdit->SetFilter(FilterForType(prop->GetType()));
    if (prop->GetChoices()->head && (prop->GetSubType() || prop->GetType() == CObjProp::integer)) {
        // m_marking keeps the itemChanged signals raised while rows are added and flagged away
        // from OnChoiceItemChanged.
        m_marking = true;
        m_choiceList->clear();
        int row = 0;
        for (CObjProp* c = prop->GetChoices()->head; c; c = Next(c), ++row) {
            auto* item = new QListWidgetItem(FromBytes(c->GetDisplayName()), m_choiceList);
            item->setData(kChoiceRole, row);
            if (!prop->GetSubType())
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            c->SetListItem(row);
        }
        m_marking = false;
        m_choiceList->show();
        // The states are set after the list is shown, because SyncChoiceStates skips a hidden
        // list.
        SyncChoiceStates(prop);
    }
    m_pCurrent = prop;
    m_currentName = prop->GetName();
}

// Marks the rows that match the value. With a subtype, a row is selected when
// CValueText::ChoiceSelected matches its choice; without one, each check box shows whether its
// flag is set in the integer value. Choices and rows are walked together and stop at the shorter.
void CObjPropView::SyncChoiceStates(CDProp* prop)
{
    if (!prop || m_choiceList->isHidden())
        return;
    m_marking = true;
    int row = 0;
    for (CObjProp* c = prop->GetChoices()->head; c && row < m_choiceList->count(); c = Next(c), ++row) {
        QListWidgetItem* item = m_choiceList->item(row);
        if (prop->GetSubType()) {
            item->setSelected(CValueText::ChoiceSelected(prop->GetString(), c->GetString()));
        } else {
            item->setSelected(false);
            item->setCheckState(CValueText::FlagChecked(CValueText::IntOf(prop->GetString()), c->GetString())
                                    ? Qt::Checked
                                    : Qt::Unchecked);
        }
    }
    m_marking = false;
}

// Moves the combo to the first property called name, case ignored; an unknown name leaves the
// index as it is. ShowPropEditor runs either way.
void CObjPropView::SelectProp(const char* name)
{
    int index = 0;
    for (CDProp* p = m_merged.head; p; p = Next(p), ++index)
        if (SameName(p->GetName(), name)) {
            const QSignalBlocker block(m_propBox);
            m_propBox->setCurrentIndex(index);
            break;
        }
    ShowPropEditor();
}

// Walks both lists in step and returns the baseline entry at prop's position, or null when prop is
// not in m_merged.
CObjPropView::CDProp* CObjPropView::BaselineOf(CDProp* prop)
{
    CDProp* b = m_baseline.head;
    for (CDProp* p = m_merged.head; p && b; p = Next(p), b = Next(b))
        if (p == prop)
            return b;
    return nullptr;
}

// A property without a baseline entry counts as changed.
bool CObjPropView::Changed(CDProp* prop)
{
    CDProp* base = BaselineOf(prop);
    return !base || !SameValue(prop->GetString(), base->GetString()) || prop->differs != base->differs;
}

// Decides whether Apply is on: true as soon as any entry's value or differs mark departs from its
// baseline.
bool CObjPropView::AnyPropChanged()
{
    CDProp* b = m_baseline.head;
    for (CDProp* p = m_merged.head; p && b; p = Next(p), b = Next(b))
        if (!SameValue(p->GetString(), b->GetString()) || p->differs != b->differs)
            return true;
    return false;
}

// Writes the value only into a dialog row that still holds this very property; a cleared or
// rebuilt row is left alone.
void CObjPropView::UpdateDialogRow(CDProp* prop)
{
    if (m_frameDialog && prop->GetListItem() >= 0 && m_frameDialog->PropOfRow(prop->GetListItem()) == prop)
        m_frameDialog->SetRowValue(prop->GetListItem(), prop->GetString());
}

void CObjPropView::OnChangeValue(const QString& text)
{
    if (!m_pCurrent)
        return;
    m_pCurrent->SetString(Bytes(text));
    if (m_pCurrent->GetType() == CObjProp::color)
        ShowSwatch(m_pCurrent->GetString());
    // Back at a differing baseline ("" for mixed values), the property is
    // mixed again and is not written.
    CDProp* base = BaselineOf(m_pCurrent);
    // Example: a mixed brightness (baseline "", marked differs) typed to 250 stops differing;
    // erased back to "" it differs again, so Apply will not write an empty value to every object.
    m_pCurrent->differs = base && base->differs && SameValue(m_pCurrent->GetString(), base->GetString());
    SyncChoiceStates(m_pCurrent);
    m_applyButton->setEnabled(AnyPropChanged());
    UpdateDialogRow(m_pCurrent);
}

void CObjPropView::OnChoiceItemChanged(QListWidgetItem* item)
{
    // Only the user's clicks on a check box; the panel's own marks are fenced.
    if (m_marking || !m_pCurrent || m_pCurrent->GetSubType())
        return;
    // true: a check-box change toggles the row's flag.
    OnClickChoice(m_choiceList->row(item), true);
}

// With a subtype, the clicked choice's value replaces the property's. For flags, only a check-box
// change toggles the choice's flag in the integer value, and a plain row click does nothing.
// Either way the property stops differing.
void CObjPropView::OnClickChoice(int row, bool onCheckBox)
{
    if (!m_pCurrent || row < 0)
        return;
    CObjProp* choice = m_pCurrent->GetChoices()->GetItem(unsigned(row));
    if (!choice)
        return;
    if (m_pCurrent->GetSubType()) {
        m_pCurrent->SetString(choice->GetString());
        if (m_pCurrent->GetType() == CObjProp::color)
            ShowSwatch(m_pCurrent->GetString());
        SetValueText(m_pCurrent->GetString());
    } else {
        if (!onCheckBox)
            return;
        m_pCurrent->SetInt(CValueText::ToggleFlag(CValueText::IntOf(m_pCurrent->GetString()), choice->GetString()));
        SetValueText(m_pCurrent->GetString());
    }
    // A choice gives a definite value, even when the start was mixed.
    m_pCurrent->differs = false;
    SyncChoiceStates(m_pCurrent);
    m_applyButton->setEnabled(AnyPropChanged());
    UpdateDialogRow(m_pCurrent);
}

// --- applying

void CObjPropView::ApplyPropToSelection(COrvexDoc* doc, CObjProp* prop)
{
    // Writes prop to each selected object through SetPropA, with no change tracking and no
    // deferral; a null doc or prop does nothing.
    if (!doc || !prop)
        return;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = Next(o))
        o->SetPropA(doc, prop);
}

// Example: "-12" and "+7" pass; "1.5" fails on its point, and "3000000000" fails because it
// exceeds INT_MAX.
bool CObjPropView::HoldsWholeNumber(const char* text)
{
    // Empty stays empty (a key with no value); otherwise an optional sign
    // and digits whose value an int holds.
    if (!text || !*text)
        return true;
    const char* p = text + (*text == '-' || *text == '+' ? 1 : 0);
    // A sign alone is not a number.
    if (!*p)
        return false;
    for (const char* d = p; *d; ++d)
        if (*d < '0' || *d > '9')
            return false;
    // errno is reset so that an ERANGE from strtoll on too many digits can be seen.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return errno == 0 && end && *end == '\0' && value >= INT_MIN && value <= INT_MAX;
}

// Checks only integer properties that are changed and not mixed. The first whose text is not a
// whole number is restored to its baseline, shown again if open, reported, and the check stops
// with false. A later bad value is found on the next Apply.
bool CObjPropView::ValuesHeld()
{
    for (CDProp* p = m_merged.head; p; p = Next(p)) {
        if (p->differs || p->GetType() != CObjProp::integer || !Changed(p) || HoldsWholeNumber(p->GetString()))
            continue;
        // The message uses the display name and falls back to the key name.
        const char* name = p->GetDisplayName() && *p->GetDisplayName() ? p->GetDisplayName() : p->GetName();
        // Kept before the restore overwrites it, for the message.
        const CString refused = p->GetString();
        // Nothing was applied, so the panel shows again what the objects hold.
        if (CDProp* base = BaselineOf(p)) {
            p->SetString(base->GetString());
            p->differs = base->differs;
        }
        if (p == m_pCurrent) {
            SetValueText(p->differs ? "" : p->GetString());
            SyncChoiceStates(p);
        }
        UpdateDialogRow(p);
        m_applyButton->setEnabled(AnyPropChanged());
        OS_Prompt("Error!",
                  CStringFormat("\"%s\" takes a whole number from %d to %d; \"%s\" is not one. Nothing was applied.",
                                name, INT_MIN, INT_MAX, refused.c_str())
                      .c_str(),
                  PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    return true;
}

void CObjPropView::WriteWholeNumbersAsRead()
{
    // The games read a whole number as its value: "-0", "+5" and "007" are
    // written "0", "5" and "7".
    for (CDProp* p = m_merged.head; p; p = Next(p)) {
        if (p->differs || p->GetType() != CObjProp::integer || !Changed(p) || !*p->GetString())
            continue;
        // Every changed integer has already passed ValuesHeld, so strtoll reads it whole.
        const CString plain = CStringFormat("%lld", std::strtoll(p->GetString(), nullptr, 10));
        // Text already in plain form, such as "12", is not rewritten.
        if (SameValue(plain, p->GetString()))
            continue;
        p->SetString(plain);
        if (p == m_pCurrent)
            SetValueText(p->GetString());
        UpdateDialogRow(p);
    }
}

// Writes the changed properties that are not mixed, then makes them the new baseline. Worldspawn
// mode writes by name into the game's worldspawn list; otherwise each changed property goes to
// each selected object. Returns false without a document or when a value is refused, and true
// otherwise, even when nothing was written. The document is marked modified only when something
// was written.
bool CObjPropView::ApplyProps(COrvexDoc* doc)
{
    if (!doc)
        return false;
    // A value its field cannot hold is refused whole: nothing is written.
    if (!ValuesHeld())
        return false;
    WriteWholeNumbersAsRead();
    bool wrote = false;
    if (m_bWorldspawn) {
        CLinkedList<CObjProp>* world = WorldspawnProps(doc);
        for (CDProp* p = m_merged.head; p && world; p = Next(p)) {
            if (p->differs || !Changed(p))
                continue;
            if (CObjProp* target = CObjProp::FindProp(world, p->GetName())) {
                // Counts as a write only when the stored value really changes.
                wrote = wrote || !SameValue(target->GetString(), p->GetString());
                target->SetString(p->GetString());
            }
        }
    } else {
        // A snapshot: an object's SetPropA may tell the panel to re-read.
        std::vector<CMapObject*> selected;
        for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = Next(o))
            selected.push_back(o);
        // Only what the user changed: the others are written back as the
        // panel shows them, which need not be all the object holds.
        std::vector<CDProp*> props;
        for (CDProp* p = m_merged.head; p; p = Next(p))
            if (!p->differs && Changed(p))
                props.push_back(p);
        // Objects tell the panel of each change (entities do); read in the
        // middle of the walk, the selection would look mixed and the next
        // object would get an empty value. The panel reads them afterwards.
        m_deferredChanges.clear();
        // While this is set, PropChange queues names instead of reading the objects.
        m_bApplying = true;
        for (CMapObject* o : selected)
            for (CDProp* p : props) {
                o->SetPropA(doc, p);
                // Every SetPropA call counts as a write, whatever the object did with it.
                wrote = true;
            }
        m_bApplying = false;
        // Swapped out so that m_deferredChanges is empty again before the queued names are read.
        std::vector<CString> changed;
        changed.swap(m_deferredChanges);
        for (const CString& name : changed)
            PropChange(name);
    }
    // Mixed entries keep their baseline and every other entry becomes it, so Apply stays off until
    // the next edit.
    CDProp* b = m_baseline.head;
    for (CDProp* p = m_merged.head; p && b; p = Next(p), b = Next(b))
        if (!p->differs) {
            // A previewed worldspawn colour already sits in its target.
            wrote = wrote || (m_bWorldspawn && !SameValue(p->GetString(), b->GetString()));
            b->SetString(p->GetString());
            b->differs = false;
        }
    if (wrote)
        doc->SetModifiedFlag(true);
    return true;
}

void CObjPropView::OnApply()
{
    if (!ApplyProps(m_pDoc))
        return;  // Apply stays on for the value to be mended
    m_applyButton->setEnabled(false);
    // Redraws the edit views after a successful apply.
    Sys_RedrawWindows(kEditViews);
}

// Called when an object reports a change to a property. During ApplyProps the name is queued once.
// Otherwise the property is read again from every selected object, and both the merged entry and
// its baseline take the common value, or "" marked differing when two values differ, so the change
// never counts as a user edit. The open editor is refreshed if it shows that property.
void CObjPropView::PropChange(const char* name)
{
    if (m_bApplying) {
        for (const CString& pending : m_deferredChanges)
            if (std::strcmp(pending, name ? name : "") == 0)
                return;
        m_deferredChanges.push_back(CString(name));
        return;
    }
    CString text;
    bool differs = false;
    bool first = true;
    if (m_pDoc) {
        // The walk stops at the first difference.
        for (CMapObject* o = m_pDoc->GetSelectedObjectList()->head; o && !differs; o = Next(o)) {
            CLinkedList<CObjProp>* props = o->GetPropList(m_pDoc);
            if (!props)
                continue;
            for (CObjProp* p = props->head; p; p = Next(p)) {
                if (std::strcmp(p->GetName(), name ? name : "") != 0)
                    continue;
                // The comparison of merging: every value counts, the empty one too.
                if (first) {
                    text = p->GetString();
                    first = false;
                } else if (!SameValue(text, p->GetString())) {
                    differs = true;
                    text = "";
                    break;
                }
            }
        }
    }
    // Example: two selected lights now read 200 and 300, so both the merged entry and its baseline
    // become "", marked differs; with nothing selected, the text stays "" and differs stays false.
    CDProp* b = m_baseline.head;
    for (CDProp* p = m_merged.head; p && b; p = Next(p), b = Next(b)) {
        if (std::strcmp(p->GetName(), name ? name : "") != 0)
            continue;
        if (!differs) {
            p->SetString(text);
            b->SetString(text);
        } else {
            p->SetString("");
            b->SetString("");
        }
        p->differs = differs;
        b->differs = differs;
        UpdateDialogRow(p);
    }
    if (m_pCurrent && SameName(m_pCurrent->GetName(), name)) {
        SetValueText(text);
        if (m_pCurrent->GetType() == CObjProp::color)
            ShowSwatch(text);
        SyncChoiceStates(m_pCurrent);
    }
}

// Clears the differs mark of every merged entry with prop's name, then refreshes the open editor
// and Apply from the merged values.
void CObjPropView::OnPropEdited(CDProp* prop)
{
    if (!prop)
        return;
    for (CDProp* p = m_merged.head; p; p = Next(p))
        if (std::strcmp(p->GetName(), prop->GetName()) == 0)
            p->differs = false;
    if (m_pCurrent) {
        SetValueText(m_pCurrent->GetString());
        if (m_pCurrent->GetType() == CObjProp::color)
            ShowSwatch(m_pCurrent->GetString());
        SyncChoiceStates(m_pCurrent);
        m_applyButton->setEnabled(AnyPropChanged());
    }
}

// --- value dialogs

bool CObjPropView::RunColorDialog(CDProp* prop)
{
    // Runs the modal colour dialog with a live preview. In worldspawn mode the matching worldspawn
    // property changes live; otherwise a CSelectionColorPreview applies the colour to the
    // selection. On accept prop keeps the chosen colour, no longer differing, and true is
    // returned. On cancel the preview target, prop's value and its differs mark are restored, and
    // false is returned.
    if (!prop)
        return false;
    const CString start = prop->GetString();
    const bool startDiffers = prop->differs;
    CSelectionColorPreview* selection = nullptr;
    // Owns the selection preview for the dialog's run; it is destroyed on return either way.
    std::unique_ptr<CSelectionColorPreview> preview;
    CObjProp* world = nullptr;
    CString worldStart;
    if (m_bWorldspawn) {
        // The worldspawn properties are previewed; the selection is never touched.
        world = CObjProp::FindProp(WorldspawnProps(m_pDoc), prop->GetName());
        if (world)
            worldStart = world->GetString();
    } else {
        preview = std::make_unique<CSelectionColorPreview>(m_pDoc, prop);
        selection = preview.get();
    }
    // run lives in this stack frame, which outlasts the modal dialog that hands it to OnLiveColor.
    ColorRun run{prop, selection, world, m_pDoc};
    CRealtimeColorDialog colours(window());
    colours.SetInitialColor(CValueText::PackedFromText(start));
    colours.SetLiveCallback(OnLiveColor, &run);
    if (colours.DoModal() == QDialog::Accepted) {
        prop->SetString(CValueText::TextFromPacked(colours.GetPackedColor()));
        prop->differs = false;
        return true;
    }
    if (selection)
        selection->Restore();
    if (world) {
        world->SetString(worldStart);
        if (m_pDoc && m_pDoc->GetViewLightingFlag())
            Sys_RedrawWindows(kPerspectiveViews);
    }
    prop->SetString(start);
    prop->differs = startDiffers;
    return false;
}

// An accepted colour is applied at once rather than waiting for Apply. ApplyProps writes every
// pending change, not only the colour, and Apply turns off only when that succeeds.
void CObjPropView::OnClickColor()
{
    if (!m_pCurrent)
        return;
    CDProp* prop = m_pCurrent;
    if (!RunColorDialog(prop))
        return;
    ShowSwatch(prop->GetString());
    SetValueText(prop->GetString());
    if (ApplyProps(m_pDoc))
        m_applyButton->setEnabled(false);
    Sys_RedrawWindows(kEditViews);
    UpdateDialogRow(prop);
    setFocus();
}

// An accepted script is applied at once in the same way as a colour; a cancelled dialog leaves the
// property as it was.
void CObjPropView::OnEditScript()
{
    if (!m_pCurrent)
        return;
    CScriptDialog script(window());
    script.SetScript(m_pCurrent->GetString());
    if (script.DoModal() != QDialog::Accepted)
        return;
    m_pCurrent->SetString(script.GetScript());
    m_pCurrent->differs = false;
    SetValueText(m_pCurrent->GetString());
    if (ApplyProps(m_pDoc))
        m_applyButton->setEnabled(false);
    Sys_RedrawWindows(kEditViews);
    UpdateDialogRow(m_pCurrent);
    setFocus();
}

// --- name, texture filter, nudge

void CObjPropView::OnChangeName(const QString& text)
{
    // Cut to 64 characters, the field's own maximum; Set is enabled only when a named object
    // exists and the text differs from its name.
    m_nameText = Bytes(text.left(64));
    CMapObject* first = NamedObject(m_pDoc);
    m_setNameButton->setEnabled(first && !SameValue(m_nameText, first->GetName()));
}

// An empty name is not written, and the field reverts to the object's current name. Any other name
// is set, the object's tree item is relabelled with the group tree's visible (3) or hidden (2)
// image, and the document is marked modified.
void CObjPropView::OnSetName()
{
    CMapObject* first = NamedObject(m_pDoc);
    if (!first)
        return;
    if (!m_nameText.IsEmpty()) {
        first->SetName(m_nameText);
        if (first->GetTreeItem())
            m_pDoc->Tree_SetItemState(first->GetTreeItem(), first->IsVisible() ? 3 : 2, first->GetName());
        m_pDoc->SetModifiedFlag(true);
    } else {
        const char* name = first->GetName();
        m_nameText = name ? name : "";
        SetNameText(m_nameText);
    }
    m_setNameButton->setEnabled(false);
}

// The document's history fills the list, and the edit text shows the current filter, selected so
// that typing replaces it. No entry is made current, so the text shown is the current filter
// rather than a history entry.
void CObjPropView::FillTextureFilterCombo()
{
    if (!m_pDoc)
        return;
    const QSignalBlocker block(m_filterBox);
    m_filterBox->clear();
    int count = 0;
    CString* history = m_pDoc->GetTextureFilterHistory(&count);
    for (int i = 0; history && i < count; ++i)
        m_filterBox->addItem(FromBytes(history[i]));
    m_filterBox->setCurrentIndex(-1);
    m_filterBox->setEditText(FromBytes(m_pDoc->GetTextureFilter()));
    m_filterBox->lineEdit()->selectAll();
    UpdateSetFilterButton();
}

// Set is on only while the typed filter differs from the document's, case ignored.
void CObjPropView::UpdateSetFilterButton()
{
    const CString text = Bytes(m_filterBox->currentText());
    m_setFilterButton->setEnabled(m_pDoc && !SameName(text, m_pDoc->GetTextureFilter()));
}

// A history pick sets the filter at once, then the texture view is reset and redrawn.
void CObjPropView::OnSelChangeTextureFilter(int index)
{
    if (!m_pDoc || index < 0)
        return;
    m_pDoc->SetTextureFilter(Bytes(m_filterBox->itemText(index)));
    Sys_ResetTextureView();
    m_setFilterButton->setEnabled(false);
    Sys_RedrawWindows(kTextureViews);
}

void CObjPropView::OnSetTextureFilter()
{
    if (!m_pDoc)
        return;
    // The list is refilled from the document's history after the filter is set.
    m_pDoc->SetTextureFilter(Bytes(m_filterBox->currentText()));
    Sys_ResetTextureView();
    m_setFilterButton->setEnabled(false);
    FillTextureFilterCombo();
    Sys_RedrawWindows(kTextureViews);
}

// Empty text is ignored; other text goes through strtod, which reads the leading number, so "2.5x"
// sets 2.5 and text with no number sets 0.
void CObjPropView::OnChangeNudge(const QString& text)
{
    if (!m_pDoc || text.isEmpty())
        return;
    m_pDoc->SetNudgeAmount(std::strtod(Bytes(text), nullptr));
}

// --- the properties dialog

void CObjPropView::SetModelessDialog(CObjectPropertiesDialog* dialog)
{
    // The rows of the old dialog point into the merged list and are cleared before the dialog is
    // replaced.
    ClearDialogLists();
    // The frame dialog follows the modeless one, unless another dialog holds it, as during
    // EditWorldspawn.
    if (m_frameDialog == m_modeless)
        m_frameDialog = dialog;
    m_modeless = dialog;
    UpdatePropertiesButton();
}

void CObjPropView::UpdatePropertiesButton()
{
    m_toggleButton->setText(m_modeless && m_modeless->isVisible() ? ">" : "<");
}

void CObjPropView::OnToggleProperties()
{
    if (!m_modeless)
        return;
    if (m_modeless->isVisible())
        m_modeless->hide();
    else
        m_modeless->show();
    UpdatePropertiesButton();
}

// Opens a modal properties dialog for doc, which is the frame dialog for the run; the previous
// frame dialog is restored afterwards. m_pDoc is set to doc before and after the run, and the
// selection is shown again last, replacing whatever was loaded during it.
void CObjPropView::EditWorldspawn(COrvexDoc* doc)
{
    if (!doc)
        return;
    CObjectPropertiesDialog* saved = m_frameDialog;
    {
        CObjectPropertiesDialog dialog(this, doc, window());
        m_pDoc = doc;
        m_frameDialog = &dialog;
        dialog.DoModal();
        // The rows go with the dialog; the merged list stays until the
        // selection is shown again below.
        dialog.ClearRows();
        // Restored inside the block, before the dialog that m_frameDialog pointed to is destroyed.
        m_frameDialog = saved;
    }
    m_pDoc = doc;
    UpdateSelection();
}

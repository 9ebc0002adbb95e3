// The brush filter and visibility commands, the whole-map check, the DXF
// export and the animation-state commands of the document.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/CMapCheck.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/model/tests/DocTestSupport.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

// A box whose filter answer, check result and type bits are set by the test,
// and which counts how often it is asked.
class ScriptBox : public DocBox {
public:
    // Fixed 8-unit box at the origin. The tests steer it only through the scripted fields below.
    ScriptBox() : DocBox(vec3(0, 0, 0), vec3(8, 8, 8)) {}
    // Counts every ask so a test can prove each object was asked exactly once. A non-negative
    // answerAlways is returned as it stands. Otherwise the answer is hide when the filter flag of
    // contentClass is set and keep when it is clear. For example, contentClass kWater with
    // m_flags[kWater] true gives kFilterHide.
    int GetFilterState(COrvexDoc*, CObjectFilter* filter) override
    {
        ++filterAsks;
        if (answerAlways >= 0)
            return answerAlways;
        return filter->m_flags[contentClass] ? kFilterHide : kFilterKeep;
    }
    // Counts the call and reports a fault by returning true. Only a faulty box writes the message,
    // which carries its UID, for example "box 5 is faulty". A sound box leaves the message
    // untouched.
    bool CheckObject(CString& message, COrvexDoc*) override
    {
        ++checks;
        if (faulty)
            message = CStringFormat("box %d is faulty", GetUID());
        return faulty;
    }
    // The toggle test sets other values here, 0x8 and 0x10, to see which objects the brush toggle
    // and the model toggle act on.
    int GetObjectTypeBits() override { return typeBits; }

    // The filter class whose flag hides this box when answerAlways is negative.
    int contentClass = CObjectFilter::kSolid;
    int answerAlways = -1;  // -1: hide when the own class is filtered
    // When true, CheckObject reports this box as a fault.
    bool faulty = false;
    int typeBits = 0x4;
    // Raised by each GetFilterState call.
    int filterAsks = 0;
    // Raised by each CheckObject call.
    int checks = 0;
};

// Assigns the UID before placing the box, because CheckObject's message and MakeGroup both read
// GetUID. A selected box goes straight into the selection list, and any other box goes into the
// map list.
ScriptBox* AddScriptBox(COrvexDoc* doc, bool selected)
{
    ScriptBox* box = new ScriptBox;
    doc->AssignUID(box);
    if (selected)
        doc->AddObjectToSelection(box);
    else
        doc->AddObjectToMap(box);
    return box;
}

// Gives the group its UID first so that each member can be tagged with it. It then hands the group
// the members' UIDs in the order given and registers it in the document's group list. The members
// must already have UIDs.
CObjectGroup* MakeGroup(COrvexDoc* doc, const std::vector<CMapObject*>& members)
{
    CObjectGroup* group = new CObjectGroup;
    doc->AssignUID(group);
    std::vector<int32_t> uids;
    for (CMapObject* m : members) {
        uids.push_back(m->GetUID());
        m->SetGroupUID(group->GetUID());
    }
    group->SetMembers(uids.data(), int(uids.size()));
    doc->GetObjectGroupList()->AddItem(group);
    return group;
}

// An entity that owns the given objects, in the list the first one is in.
CEntity* MakeOwner(COrvexDoc* doc, const std::vector<CMapObject*>& owned)
{
    CEntity* entity = new CEntity;
    doc->AssignUID(entity);
    CLinkedList<CMapObject> list(false);
    for (CMapObject* o : owned) {
        // Each object leaves its current list so the temporary list can link it for OwnObjectList.
        o->GetHolder()->RemoveItem(o);
        list.AddItem(o);
    }
    entity->OwnObjectList(doc, &list);
    // Once owned, each object is unlinked from the temporary list and put back in the map, and the
    // owner is added after all of them.
    for (CMapObject* o : owned) {
        list.RemoveItem(o);
        doc->AddObjectToMap(o);
    }
    doc->AddObjectToMap(entity);
    return entity;
}

// Selection is judged by which list holds the object, not by any flag on it.
bool Selected(COrvexDoc* doc, CMapObject* o) { return o->GetHolder() == doc->GetSelectedObjectList(); }

// The shell's pump and redraws, recorded.
class RecordingShell : public ISysShell {
public:
    // Installs itself as the global shell and keeps the previous one, which the destructor puts
    // back. Nested instances therefore have to end in reverse order.
    RecordingShell() { m_previous = Sys_SetShell(this); }
    ~RecordingShell() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char*) override {}
    // Keeps every redraw mask in order, so a test can compare the exact sequence, such as a single
    // -129.
    void RedrawWindows(int mask) override { redraws.push_back(mask); }
    // Runs the onPump hook on every pump and reports that the application ends once pumps reaches
    // maxPumps. With maxPumps 5, calls one to four return true and the fifth returns false.
    bool PumpMessages() override
    {
        ++pumps;
        if (onPump)
            onPump();
        return pumps < maxPumps;
    }
    std::vector<int> redraws;
    int pumps = 0;
    int maxPumps = 1000;
    std::function<void()> onPump;

private:
    ISysShell* m_previous;
};

class RecordingDialogs : public IDocDialogs {
public:
    // Swaps itself in as the document dialogs through the comma expression; the destructor
    // restores the previous dialogs.
    RecordingDialogs() { m_previous = sysDocDialogs, sysDocDialogs = this; }
    ~RecordingDialogs() override { sysDocDialogs = m_previous; }
    void HideCheckMap() override {}
    void ResetCheckMap() override {}
    void ClearTrackAnimation() override {}
    bool ChooseGameType(const char*, const char*, CString*) override { return false; }
    void BuildPluginMenus(COrvexDoc*) override {}
    void ShowCheckMap(COrvexDoc* doc, bool selectedOnly) override { checks.push_back({doc, selectedOnly}); }
    // Records the request and its proposed name even when cancelled. An empty answer returns false
    // and leaves path unchanged, which is how the tests cancel a dialog.
    bool AskFileName(const FileRequest& request, CString* path) override
    {
        asked.push_back(request);
        proposed.push_back(request.proposedName);
        if (answer.empty())
            return false;
        *path = answer.c_str();
        return true;
    }
    void RebindMainGL() override { ++rebinds; }

    std::vector<std::pair<COrvexDoc*, bool>> checks;
    std::vector<FileRequest> asked;
    std::vector<std::string> proposed;
    std::string answer;  // empty: the dialog is cancelled
    int rebinds = 0;

private:
    IDocDialogs* m_previous;
};

// Runs document commands by id as the menus do.
class DocCommands {
public:
    // Registers the filter and check command handlers on one target and routes every id to that
    // target, so Run, Enabled and Check reach the same handlers the menus would.
    explicit DocCommands(COrvexDoc* doc)
    {
        doc->AddFilterCommands(&target);
        doc->AddCheckCommands(&target);
        router.SetRoute([this] { return std::vector<CCmdTarget*>{&target}; });
    }
    // Returns the router's result, which the tests expect to be false for a disabled command.
    bool Run(unsigned id) { return router.Execute(id); }
    bool Enabled(unsigned id) { return router.IsEnabled(id); }
    // Lets the command's update handler fill a fresh CCmdUI and returns its check state. The tests
    // read 1 as checked and 0 as unchecked.
    int Check(unsigned id)
    {
        CCmdUI ui(id);
        router.Update(id, &ui);
        return ui.GetCheck();
    }

    CCmdTarget target;
    CCommandRouter router;
};

// Indices of the set flags in ascending order, so a whole filter compares against a vector
// literal; no flag set gives an empty vector.
std::vector<int> SetFlags(const CObjectFilter& f)
{
    std::vector<int> set;
    for (int i = 0; i < CObjectFilter::kNumClasses; ++i)
        if (f.m_flags[i])
            set.push_back(i);
    return set;
}

// Reads the whole file byte for byte; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// --- the filter flags

TEST(BrushFilterCommands, EachFlagTogglesAndShowsItsCheckMark)
{
    COrvexDoc doc;
    DocCommands commands(&doc);
    // One document serves all iterations. Each flag id is 35033 plus the flag index, and the
    // second press clears the flag again, so every iteration starts from an empty filter.
    for (int index = 0; index < CObjectFilter::kNumClasses; ++index) {
        const unsigned id = 35033 + unsigned(index);
        SCOPED_TRACE(index);
        ASSERT_TRUE(commands.Run(id));
        EXPECT_EQ(SetFlags(*doc.GetObjectFilter()), std::vector<int>{index});
        EXPECT_EQ(commands.Check(id), 1);
        ASSERT_TRUE(commands.Run(id));
        EXPECT_TRUE(SetFlags(*doc.GetObjectFilter()).empty()) << "twice returns the flag";
        EXPECT_EQ(commands.Check(id), 0);
    }
}

TEST(BrushFilterCommands, GroupCommandsSetTheirFlags)
{
    const struct {
        const char* name;
        std::vector<unsigned> ids;
        std::vector<int> flags;
    } cases[] = {
        {"Filter All Clip after Filter None", {35048, 35049}, {8, 9, 11}},
        {"Filter All Sky after Filter None", {35048, 35050}, {12, 13}},
        {"Filter All Clip keeps Water", {35036, 35049}, {3, 8, 9, 11}},
        {"Filter All", {35047}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"Filter None after Filter All", {35047, 35048}, {}},
        {"Re-Apply changes no flag", {35036, 35052}, {3}},
    };
    // A fresh document per case keeps flags from leaking between cases. "Filter All Clip keeps
    // Water" shows that a group command adds its flags to ones already set: 3 stays beside 8, 9
    // and 11.
    for (const auto& c : cases) {
        COrvexDoc doc;
        DocCommands commands(&doc);
        for (unsigned id : c.ids)
            ASSERT_TRUE(commands.Run(id)) << c.name;
        EXPECT_EQ(SetFlags(*doc.GetObjectFilter()), c.flags) << c.name;
    }
}

TEST(BrushFilterCommands, FilterPassHidesShowsAndRedraws)
{
    // Any filter command shows an object that answers 2, also one hidden
    // by Hide; a selected object that answers 1 ends hidden and deselected.
    const unsigned ids[] = {35033, 35047, 35048, 35049, 35050, 35052};
    // A new shell, document and three boxes for each command id. The shown box starts hidden, the
    // hidden box starts selected and visible, and the kept box starts selected but hidden.
    for (unsigned id : ids) {
        SCOPED_TRACE(id);
        RecordingShell shell;
        COrvexDoc doc;
        DocCommands commands(&doc);
        ScriptBox* shown = AddScriptBox(&doc, false);
        shown->answerAlways = CMapObject::kFilterShow;
        shown->SetVisible(&doc, false);
        ScriptBox* hidden = AddScriptBox(&doc, true);
        hidden->answerAlways = CMapObject::kFilterHide;
        ScriptBox* kept = AddScriptBox(&doc, true);
        kept->answerAlways = CMapObject::kFilterKeep;
        kept->SetVisible(&doc, false);

        ASSERT_TRUE(commands.Run(id));
        EXPECT_TRUE(shown->IsVisible());
        EXPECT_FALSE(hidden->IsVisible());
        EXPECT_FALSE(Selected(&doc, hidden));
        EXPECT_FALSE(kept->IsVisible()) << "state 0 leaves the object";
        EXPECT_TRUE(Selected(&doc, kept));
        // One pass gives a single redraw with this mask, however many objects changed.
        EXPECT_EQ(shell.redraws, std::vector<int>{-129});
    }
}

TEST(BrushFilterCommands, FilterPassAsksEveryObjectOnceWhateverDeselectingMoves)
{
    // Deselecting a grouped brush moves its whole group, and deselecting an
    // owned brush moves its owner with every brush it owns, out of the
    // selection: the objects after them must still be asked, each once.
    COrvexDoc doc;
    std::vector<ScriptBox*> boxes;
    // Nine water boxes, except box 0, which is solid. With water filtered, box 0 is the only one
    // kept.
    for (int i = 0; i < 9; ++i)
        boxes.push_back(AddScriptBox(&doc, false));
    for (ScriptBox* b : boxes)
        b->contentClass = CObjectFilter::kWater;
    boxes[0]->contentClass = CObjectFilter::kSolid;  // kept
    MakeGroup(&doc, {boxes[1], boxes[4], boxes[8]});
    CEntity* owner = MakeOwner(&doc, {boxes[2], boxes[6]});
    // The next pointer is read before the move, because AddObjectToSelection relinks o into the
    // selection list and its next then belongs to that list.
    for (CMapObject* o = doc.GetObjectList()->head; o;) {
        CMapObject* next = static_cast<CMapObject*>(o->next);
        doc.AddObjectToSelection(o);
        o = next;
    }
    // Sets the flag directly and runs the filter pass without going through a command.
    doc.GetObjectFilter()->m_flags[CObjectFilter::kWater] = true;
    doc.OnObjectFilterChange();

    // Each box is asked once even though deselecting box 1 or box 2 also moves its group or owner;
    // only box 0 stays visible and selected.
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i]->filterAsks, 1);
        EXPECT_EQ(boxes[i]->IsVisible(), i == 0);
        EXPECT_EQ(Selected(&doc, boxes[i]), i == 0);
    }
    EXPECT_FALSE(Selected(&doc, owner));
}

// --- brush and model toggles

TEST(VisibilityToggles, ToggleBrushesTwiceShowsEveryUnselectedBrushAndNeverTouchesTheSelection)
{
    COrvexDoc doc;
    DocCommands commands(&doc);
    // Five objects: a plain brush, an owned-type brush (0x8), a brush hidden beforehand, a
    // model-type object (0x10) and a selected brush.
    ScriptBox* free = AddScriptBox(&doc, false);
    ScriptBox* owned = AddScriptBox(&doc, false);
    owned->typeBits = 0x8;
    ScriptBox* hiddenBefore = AddScriptBox(&doc, false);
    hiddenBefore->SetVisible(&doc, false);
    ScriptBox* model = AddScriptBox(&doc, false);
    model->typeBits = 0x10;
    ScriptBox* selected = AddScriptBox(&doc, true);

    // The first press hides the unselected brushes of both brush types but leaves the model and
    // the selected brush alone.
    ASSERT_TRUE(commands.Run(35091));
    EXPECT_TRUE(doc.GetBrushesHidden());
    EXPECT_FALSE(free->IsVisible());
    EXPECT_FALSE(owned->IsVisible());
    EXPECT_TRUE(model->IsVisible());
    EXPECT_TRUE(selected->IsVisible());
    // The second press shows every unselected brush, including the one that was hidden before the
    // first press.
    ASSERT_TRUE(commands.Run(35091));
    EXPECT_FALSE(doc.GetBrushesHidden());
    for (ScriptBox* b : {free, owned, hiddenBefore, model, selected})
        EXPECT_TRUE(b->IsVisible());

    // A hidden selected brush is kept to show that the brush toggle's show half skips the
    // selection too.
    selected->SetVisible(&doc, false);
    ASSERT_TRUE(commands.Run(35090));
    EXPECT_TRUE(doc.GetModelsHidden());
    EXPECT_FALSE(model->IsVisible());
    EXPECT_TRUE(free->IsVisible());
    // Two presses bring the toggle back to its start, so its check mark reads 0.
    ASSERT_TRUE(commands.Run(35091));
    ASSERT_TRUE(commands.Run(35091));
    EXPECT_FALSE(selected->IsVisible()) << "a selected brush is never shown by the toggle";
    EXPECT_EQ(commands.Check(35091), 0);
}

TEST(VisibilityToggles, SelectBrushesByAttributesSelectsNothing)
{
    COrvexDoc doc;
    DocCommands commands(&doc);
    ScriptBox* box = AddScriptBox(&doc, false);
    // Fourteen select-by-attribute commands; each is handled, yet none selects the box.
    ASSERT_EQ(COrvexDoc::SelectByAttributeCommands().size(), 14u);
    for (const COrvexDoc::DocCommand& c : COrvexDoc::SelectByAttributeCommands())
        EXPECT_TRUE(commands.Run(c.id)) << c.menuText;
    EXPECT_FALSE(Selected(&doc, box));
}

TEST(VisibilityToggles, SubmenuListsItsItemsInOrder)
{
    std::vector<std::string> texts;
    for (const COrvexDoc::DocCommand& c : COrvexDoc::FilterCommands())
        texts.push_back(c.menuText);
    // Keeps the first 21 entries; empty strings stand for the menu separators.
    texts.resize(21);
    const std::vector<std::string> expected = {
        "Filter All", "Filter None", "Re-Apply Filter", "", "Filter All Clip", "Filter All Sky", "",
        "Areaportal", "No Draw", "Solid", "Window", "Water", "Detail", "No Shadow", "Always Shadow",
        "Monster Clip", "Player Clip", "Camera Clip", "Corona Block", "Sky Box", "Sky Portal"};
    EXPECT_EQ(texts, expected);
    // The flag commands 35033 to 35046 must take their text from the filter's own menu table,
    // index = id - 35033.
    for (const COrvexDoc::DocCommand& c : COrvexDoc::FilterCommands())
        if (c.id >= 35033 && c.id <= 35046) {
            EXPECT_STREQ(c.menuText, CObjectFilter::GetMenuText(int(c.id) - 35033));
        }
}

// --- map checks

TEST(MapCheck, WholeMapChecksEachObjectOnceWithFaultyGroupedAndOwnedBrushesInTheMiddle)
{
    RecordingShell shell;
    COrvexDoc doc;
    std::vector<ScriptBox*> boxes;
    // Ten boxes; only box 9 starts selected, and the check moves it to the end of the list when it
    // clears the selection.
    for (int i = 0; i < 10; ++i)
        boxes.push_back(AddScriptBox(&doc, i == 9));
    // A faulty grouped brush selects its group (members later in the list),
    // a faulty owned brush selects its owner and the owner's other brushes.
    boxes[2]->faulty = true;
    MakeGroup(&doc, {boxes[2], boxes[3], boxes[7]});
    boxes[4]->faulty = true;
    CEntity* owner = MakeOwner(&doc, {boxes[4], boxes[5], boxes[8]});
    boxes[8]->faulty = true;
    boxes[9]->faulty = true;

    // false checks the whole map. The count is 11, the ten boxes plus the owner; each box is
    // checked once even though earlier faults pull later objects into the selection.
    const CMapCheck::Result result = CMapCheck::CheckObjects(&doc, false);
    EXPECT_EQ(result.checked, 11) << "ten boxes and the owner";
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->checks, 1) << i;
    std::vector<int> faultyUIDs;
    for (const CMapCheck::Fault& f : result.faults)
        faultyUIDs.push_back(f.uid);
    // In list order after the selection was cleared (box 9 went to the end);
    // the owner has no class definition, so it is faulty too.
    EXPECT_EQ(faultyUIDs, (std::vector<int>{boxes[2]->GetUID(), boxes[4]->GetUID(), boxes[8]->GetUID(),
                                            owner->GetUID(), boxes[9]->GetUID()}));
    EXPECT_EQ(result.faults[0].message, CStringFormat("box %d is faulty", boxes[2]->GetUID()));
    // Box 2 brings in its group (3 and 7). Boxes 4 and 8 bring in the owner with 4, 5 and 8. Box 9
    // is faulty itself. Boxes 0, 1 and 6 stay out.
    for (int i : {2, 3, 4, 5, 7, 8, 9})
        EXPECT_TRUE(Selected(&doc, boxes[size_t(i)])) << i;
    for (int i : {0, 1, 6})
        EXPECT_FALSE(Selected(&doc, boxes[size_t(i)])) << i;
    EXPECT_TRUE(Selected(&doc, owner));
    // One redraw after the whole check.
    EXPECT_EQ(shell.redraws, std::vector<int>{-129});
}

TEST(MapCheck, SelectedOnlyChecksTheSelectionAndKeepsIt)
{
    COrvexDoc doc;
    ScriptBox* outside = AddScriptBox(&doc, false);
    outside->faulty = true;
    ScriptBox* a = AddScriptBox(&doc, true);
    ScriptBox* b = AddScriptBox(&doc, true);
    b->faulty = true;
    // true checks only the selection: the faulty box outside it is never asked, and the selection
    // stays as it was.
    const CMapCheck::Result result = CMapCheck::CheckObjects(&doc, true);
    EXPECT_EQ(result.checked, 2);
    ASSERT_EQ(result.faults.size(), 1u);
    EXPECT_EQ(result.faults[0].uid, b->GetUID());
    EXPECT_EQ(outside->checks, 0);
    EXPECT_TRUE(Selected(&doc, a));
    EXPECT_TRUE(Selected(&doc, b));
}

TEST(MapCheck, CommandsAreEnabledByContentAndShowTheWindow)
{
    RecordingDialogs dialogs;
    COrvexDoc doc;
    DocCommands commands(&doc);
    // On an empty document the whole-map check is disabled, Run reports false and no window opens.
    EXPECT_FALSE(commands.Enabled(35071)) << "an empty document";
    EXPECT_FALSE(commands.Run(35071));
    EXPECT_FALSE(commands.Enabled(35074));
    AddScriptBox(&doc, false);
    EXPECT_TRUE(commands.Enabled(35071));
    // 35070 and 35075 also need a selection, so a single unselected box is not enough.
    EXPECT_FALSE(commands.Enabled(35070)) << "no selection";
    EXPECT_FALSE(commands.Enabled(35075));
    AddScriptBox(&doc, true);
    EXPECT_TRUE(commands.Run(35071));
    EXPECT_TRUE(commands.Run(35070));
    // The recorded calls show that 35071 opens the whole-map check and 35070 the selected-only
    // check.
    ASSERT_EQ(dialogs.checks.size(), 2u);
    EXPECT_EQ(dialogs.checks[0], std::make_pair(&doc, false));
    EXPECT_EQ(dialogs.checks[1], std::make_pair(&doc, true));
}

// --- DXF export

namespace {
// The full drawing the export writes. The ENTITIES section stays empty, so the layer table's count
// is the only part that depends on the document.
std::string ExpectedDxf(int layerCount)
{
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1008\n9\n$UCSORG\n10\n0.0\n20\n0.0\n30\n0.0\n"
           "9\n$UCSXDIR\n10\n1.0\n20\n0.0\n30\n0.0\n9\n$TILEMODE\n70\n1\n9\n$UCSYDIR\n10\n0.0\n20\n1.0\n30\n0.0\n"
           "9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n9\n$EXTMAX\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n"
           "0\nSECTION\n2\nTABLES\n"
           "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n64\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n"
           "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n" +
           std::to_string(layerCount) +
           "\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n"
           "0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nSTANDARD\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n0.2\n"
           "3\ntxt\n4\n\n0\nENDTAB\n0\nTABLE\n2\nUCS\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}
}  // namespace

TEST(DxfExport, LayerCountsTheBrushesOfWhatIsExported)
{
    TestFolder folder;
    COrvexDoc doc;
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    // Two unselected brushes and one selected brush, plus an entity-class box that the count
    // leaves out. The whole export gives 3 and the selected export gives 1.
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, CMapObject::kClassEntity);  // not a brush
    const std::string all = folder.Path() + "/all.dxf";
    const std::string selected = folder.Path() + "/selected.dxf";
    ASSERT_TRUE(doc.ExportBrushFile(all.c_str(), false));
    ASSERT_TRUE(doc.ExportBrushFile(selected.c_str(), true));
    EXPECT_EQ(ReadFile(all), ExpectedDxf(3));
    EXPECT_EQ(ReadFile(selected), ExpectedDxf(1));
}

TEST(DxfExport, CommandProposesTheTitleAndReportsAnUnwritablePath)
{
    TestFolder folder;
    RecordingDialogs dialogs;
    ScriptedPrompts prompts;
    COrvexDoc doc;
    doc.SetTitle("dm1.v2.ovx");
    DocCommands commands(&doc);
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);

    // With no answer the dialog is cancelled; the command still reports handled.
    EXPECT_TRUE(commands.Run(35074)) << "cancelled: nothing written, nothing said";
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // The proposed name keeps the title up to its first dot, so "dm1.v2.ovx" becomes "dm1.dxf".
    EXPECT_EQ(dialogs.proposed[0], "dm1.dxf");
    EXPECT_STREQ(dialogs.asked[0].title, "Export As .DXF File");
    EXPECT_STREQ(dialogs.asked[0].defaultExt, "dxf");
    EXPECT_TRUE(dialogs.asked[0].save);

    dialogs.answer = folder.Path() + "/out.dxf";
    EXPECT_TRUE(commands.Run(35075));
    EXPECT_EQ(ReadFile(dialogs.answer), ExpectedDxf(1));

    // A path whose folder does not exist must produce one message box naming it; ExpectBox scripts
    // the OK answer.
    dialogs.answer = folder.Path() + "/no such folder/out.dxf";
    prompts.ExpectBox(IDOK);
    EXPECT_TRUE(commands.Run(35074));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_NE(prompts.Shown()[0].find("no such folder/out.dxf"), std::string::npos);
    EXPECT_TRUE(prompts.AllUsed());
}

// The drawing replaces a file as every save does: a target it must not
// replace is refused with the old file whole, a write that fails part-way
// leaves the old file and nothing beside it.
TEST(DxfExport, AnExportThatCannotBeWrittenLeavesTheOldFile)
{
    TestFolder folder;
    COrvexDoc doc;
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    const std::string old = "0\nSECTION\nthe old drawing\n";

    // Read-only, also for a user the permissions would not stop.
    const std::string locked = folder.Path() + "/locked.dxf";
    folder.Write("locked.dxf", old);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    CString why;
    // Refused with a reason, and the old contents stay byte for byte.
    EXPECT_FALSE(doc.ExportBrushFile(locked.c_str(), false, &why));
    EXPECT_FALSE(why.IsEmpty());
    EXPECT_EQ(ReadFile(locked), old);

    // Not a file that can be replaced.
    EXPECT_FALSE(doc.ExportBrushFile("/dev/null", false, &why));
    // The reason names the refused path.
    EXPECT_NE(std::string(why.c_str()).find("/dev/null"), std::string::npos) << why.c_str();

    // The disk fills up part-way: a file size limit stands in for it.
    const std::string full = folder.Path() + "/full.dxf";
    folder.Write("full.dxf", old);
    // SIGXFSZ is ignored, so passing the limit makes the write fail with an error instead of
    // ending the process. The 100-byte limit is far below the drawing's length.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = doc.ExportBrushFile(full.c_str(), false, &why);
    // The limit and the handler are restored right after the call, before any expectation can stop
    // the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(full), old);
    // Lists the folder, skipping dot names, to prove no temporary file was left beside the old
    // one. It is sorted because readdir gives no fixed order.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.Path().c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"full.dxf", "locked.dxf"}));
    ::chmod(locked.c_str(), 0644);
}

// --- animation state and display switches

TEST(AnimationState, AnimationModeCommandRestoresEveryObjectFromItsSnapshot)
{
    RecordingShell shell;
    COrvexDoc doc;
    DocCommands commands(&doc);
    DocBox* unselected = AddBox(&doc, vec3(0, 0, 0), vec3(2, 2, 2), false);
    DocBox* selected = AddBox(&doc, vec3(0, 0, 0), vec3(2, 2, 2), true);
    // Both objects enter animation mode, whichever list they are in.
    unselected->SetInAnimationMode(&doc, true);
    selected->SetInAnimationMode(&doc, true);

    // The command only ever ends the mode: pressed while it is off, it
    // does not turn it on.
    ASSERT_TRUE(commands.Run(35068));
    EXPECT_FALSE(doc.IsInTrackAnimationMode());
    EXPECT_FALSE(unselected->IsInAnimationMode());
    EXPECT_FALSE(selected->IsInAnimationMode());
    EXPECT_EQ(unselected->GetAnimSnapshot(), nullptr);
    EXPECT_EQ(commands.Check(35068), 0);

    // Started (as the track window does), one press ends it.
    doc.StartTrackAnimationMode();
    EXPECT_EQ(commands.Check(35068), 1);
    ASSERT_TRUE(commands.Run(35068));
    EXPECT_FALSE(doc.IsInTrackAnimationMode());
    EXPECT_EQ(commands.Check(35068), 0);
    // Whatever it is asked for, setting the mode ends it.
    doc.StartTrackAnimationMode();
    // Called with true, it still ends the mode.
    doc.SetInTrackAnimationMode(true);
    EXPECT_FALSE(doc.IsInTrackAnimationMode());
}

TEST(AnimationState, DisabledSwitchesChangeNothing)
{
    COrvexDoc doc;
    DocCommands commands(&doc);
    // Each of these switches is disabled and unchecked, and running it reports false.
    for (unsigned id : {35077u, 35078u, 35080u, 35081u}) {
        EXPECT_FALSE(commands.Enabled(id)) << id;
        EXPECT_EQ(commands.Check(id), 0) << id;
        EXPECT_FALSE(commands.Run(id)) << id;
    }
    // The view flags keep their defaults because nothing ran.
    EXPECT_TRUE(doc.GetViewShadersFlag());
    EXPECT_TRUE(doc.GetViewShadowsFlag());
    EXPECT_FALSE(doc.GetAnimateMaterialsFlag());
    // These commands stay enabled on an empty document.
    for (unsigned id : {35082u, 35083u, 35084u, 35076u})
        EXPECT_TRUE(commands.Enabled(id)) << id;
}

TEST(AnimationState, ReloadLightTexturesRebindsAndInsertSceneOnlyRedraws)
{
    RecordingShell shell;
    RecordingDialogs dialogs;
    COrvexDoc doc;
    doc.SetTitle("base.ovx");
    DocCommands commands(&doc);
    // Reloading rebinds the main GL context once and redraws with mask 1.
    ASSERT_TRUE(commands.Run(35083));
    EXPECT_EQ(dialogs.rebinds, 1);
    EXPECT_EQ(shell.redraws, std::vector<int>{1});
    shell.redraws.clear();
    // Insert Scene asks for a file to open and proposes the title with the .nalscene ending.
    // Cancelling redraws nothing.
    ASSERT_TRUE(commands.Run(35076));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_FALSE(dialogs.asked[0].save);
    EXPECT_EQ(dialogs.proposed[0], "base.nalscene");
    EXPECT_TRUE(shell.redraws.empty()) << "cancelled";
    // A path that does not exist still leads to one full redraw.
    dialogs.answer = "/nowhere/scene.nalscene";
    ASSERT_TRUE(commands.Run(35076));
    EXPECT_EQ(shell.redraws, std::vector<int>{-129});
}

TEST(AnimationState, MaterialLoopEndsWhenItsDocumentGoesInsideThePump)
{
    RecordingShell shell;
    auto doc = std::make_unique<COrvexDoc>();
    auto other = std::make_unique<COrvexDoc>();
    other->SetAnimateMaterialsFlag(true);
    // Another document holds the material animation when this one starts its loop.
    COrvexDoc::m_spAnimDoc = other.get();
    doc->SetViewLightingFlag(true);
    doc->SetAnimateMaterialsFlag(true);
    // The third pump destroys the document while its loop is running. The loop must notice, stop
    // after that pump and clear m_spAnimDoc.
    shell.onPump = [&] {
        if (shell.pumps == 3)
            doc.reset();  // a command closed the document
    };
    // The pointer is kept because reset empties doc before the loop returns.
    COrvexDoc* raw = doc.get();
    raw->AnimateMaterials();
    EXPECT_EQ(shell.pumps, 3);
    EXPECT_EQ(COrvexDoc::m_spAnimDoc, nullptr);
    EXPECT_FALSE(other->GetAnimateMaterialsFlag()) << "the animation moved to the new document";
}

TEST(AnimationState, MaterialLoopStopsWhenTheApplicationEnds)
{
    RecordingShell shell;
    // The fifth pump reports the end, so the loop redraws once per pump, five times in all, and
    // then stops.
    shell.maxPumps = 5;
    COrvexDoc doc;
    doc.SetViewLightingFlag(true);
    doc.SetAnimateMaterialsFlag(true);
    doc.AnimateMaterials();
    EXPECT_EQ(shell.pumps, 5);
    EXPECT_EQ(std::count(shell.redraws.begin(), shell.redraws.end(), 1), 5);
    EXPECT_EQ(COrvexDoc::m_spAnimDoc, nullptr);
}

// The field of view the user set stays when the document gains the focus
// again; only the end of the track mode (whose camera animation sets it)
// takes the views back to 70.
TEST(AnimationState, SwitchingBackToTheDocumentKeepsTheFieldOfViewOutsideTheTrackMode)
{
    // Records each view's field of view, starting every view at 90.
    class FovViews : public DocRecordingViews {
    public:
        void SetFieldOfView(int i, float degrees) override { fov[i] = degrees; }
        float fov[kViewCount] = {90, 90, 90, 90};
    } views;
    COrvexDoc doc;
    doc.SetViews(&views);
    doc.SetSetUp(true);
    // A field of view set by the user on one view; regaining the focus outside track mode must
    // keep it.
    views.fov[3] = 45;
    EXPECT_TRUE(doc.OnGainFocus());
    EXPECT_EQ(views.fov[0], 90.0f);
    EXPECT_EQ(views.fov[3], 45.0f);
    doc.StartTrackAnimationMode();
    ASSERT_TRUE(doc.IsInTrackAnimationMode());
    // In track mode, regaining the focus ends the mode and sets every view to 70.
    EXPECT_TRUE(doc.OnGainFocus());
    EXPECT_FALSE(doc.IsInTrackAnimationMode());
    for (float f : views.fov)
        EXPECT_EQ(f, 70.0f);
    // Detaches the views so the document no longer refers to the test's object.
    doc.SetViews(nullptr);
}

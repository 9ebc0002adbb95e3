// The properties panel and the properties dialog: merging the selection's
// properties, applying them, differing values, colours with their preview,
// the Worldspawn run and the document's modified flag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "editor/dialogs/CColorStatic.h"
#include "editor/dialogs/CFilterEdit.h"
#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/dialogs/CRealtimeColorDialog.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/dialogs/tests/PanelTestObjects.h"
#include "foundation/tests/OffscreenApp.h"

namespace {
// "name=value" per merged property, with "*" for a differing one.
std::string Merged(CObjPropView& panel)
{
    // Walks the merged list from its head through next, reading each node as a CDProp. Entries are
    // joined by single spaces, and a differing entry shows its value as empty, then "*". For
    // example, angle 90 shared and wait differing gives "angle=90 wait=*". An empty list gives "".
    std::string out;
    for (CObjPropView::CDProp* p = panel.MergedList()->head; p; p = static_cast<CObjPropView::CDProp*>(p->next)) {
        // The separator goes in only before the second and later entries, so there is never a
        // leading or trailing space.
        if (!out.empty())
            out += " ";
        out += std::string(p->GetName()) + "=" + p->GetString() + (p->differs ? "*" : "");
    }
    return out;
}

void Select(CObjPropView& panel, const char* name)
{
    // ASSERT_GE in a void helper ends only this helper, not the test, and the stream names the
    // missing entry. setCurrentIndex called from code does not emit activated, since Qt emits that
    // only for user interaction. So the signal is emitted by hand, and the panel reacts as it
    // would to a user's pick.
    const int index = panel.PropertyBox()->findText(name);
    ASSERT_GE(index, 0) << name;
    panel.PropertyBox()->setCurrentIndex(index);
    emit panel.PropertyBox()->activated(index);
}

void Type(CObjPropView& panel, const char* text)
{
    // The text is emptied through the edit's own editing calls and then typed as key events, one
    // per character. The field's validator and the panel's text-changed handling therefore see
    // each step, as they would while a user types.
    panel.ValueEdit()->selectAll();
    panel.ValueEdit()->del();
    QTest::keyClicks(panel.ValueEdit(), text);
}

// Member order matters: AppFirst creates the application before any widget, the document comes
// before the panel, and the dialog is built with the panel's address. Members are destroyed in
// reverse order, so the dialog goes before the panel.
struct PanelFixture : ::testing::Test {
    PanelFixture()
    {
        TestApp();
        panel.show();
        // Links the panel to the modeless dialog. The tests then expect the dialog's rows to match
        // the panel's property box.
        panel.SetModelessDialog(&dialog);
    }
    // The destructor body runs before any member is destroyed, so the panel lets go of the dialog
    // while both still exist.
    ~PanelFixture() override { panel.SetModelessDialog(nullptr); }
    void Show()
    {
        // The document must be set before UpdateSelection reads its selection. Each call rebuilds
        // the merged list from whatever is selected at that moment.
        panel.SetDocument(&doc);
        panel.UpdateSelection();
    }

    AppFirst app;
    COrvexDoc doc;
    CObjPropView panel;
    CObjectPropertiesDialog dialog{&panel, nullptr};
};
}  // namespace

TEST_F(PanelFixture, MergesWhatEverySelectedObjectSharesByNameAndType)
{
    struct Case {
        const char* what;
        // Type codes are kept as strings and read with std::atoi, so "1" and "3" become the type
        // numbers given to With.
        std::vector<std::vector<std::vector<const char*>>> objects;  // per object: {name, type, value}
        const char* merged;
    };
    const char* i = "1";
    const char* s = "3";
    const std::vector<Case> cases = {
        {"same values", {{{"angle", i, "90"}, {"light", i, "300"}}, {{"light", i, "300"}, {"angle", i, "90"}}},
         "angle=90 light=300"},
        {"differing values", {{{"angle", i, "90"}}, {{"angle", i, "180"}}}, "angle=*"},
        {"missing in one", {{{"angle", i, "90"}, {"target", s, "t1"}}, {{"target", s, "t1"}}}, "target=t1"},
        {"same name, other type", {{{"angle", i, "90"}}, {{"angle", s, "90"}}}, ""},
        {"empty against a value", {{{"wait", s, ""}}, {{"wait", s, "1"}}}, "wait=*"},
        {"an object without a list takes no part", {{{"angle", i, "90"}}, {{"-", nullptr, nullptr}}}, "angle=90"},
        {"names ignore case", {{{"Angle", i, "90"}}, {{"angle", i, "90"}}}, "Angle=90"},
    };
    // Each case starts from an empty selection and ends with DeleteSelection, so no object carries
    // over into the next case.
    for (const Case& c : cases) {
        doc.ClearSelection();
        for (const auto& props : c.objects) {
            // A lone entry with a null type marks an object created without a property list. Its
            // GetPropList returns nullptr, and With is never called on it.
            const bool none = props.size() == 1 && !props[0][1];
            PropObject* o = AddPropObject(&doc, true, !none);
            if (!none)
                for (const auto& p : props)
                    o->With(p[0], std::atoi(p[1]), p[2]);
        }
        Show();
        EXPECT_EQ(Merged(panel), c.merged) << c.what;
        // A current property exists exactly when the expected merge is non-empty. The first
        // character of the expected text tells the two apart.
        EXPECT_EQ(panel.CurrentProp() != nullptr, *c.merged != '\0') << c.what;
        EXPECT_EQ(dialog.RowCount(), panel.PropertyBox()->count()) << c.what;
        // A fresh Show edits nothing, so Apply stays disabled in every case, including the
        // differing ones.
        EXPECT_FALSE(panel.ApplyButton()->isEnabled()) << c.what;
        doc.DeleteSelection();
    }
}

// A brush in face mode lists every face's numbers, and building its list is
// costly: however many objects are selected, the panel asks each for its
// list as often, not once per property of another object.
TEST_F(PanelFixture, EachSelectedObjectIsAskedForItsPropertiesAsOftenAtEverySize)
{
    // For each selection size, this holds the largest number of list requests made to any one
    // object. The test needs the count for 100 objects to equal the count for 10, so requests per
    // object do not grow with the selection.
    int mostAsked[2] = {0, 0};
    const int sizes[2] = {10, 100};
    for (int k = 0; k < 2; ++k) {
        doc.ClearSelection();
        std::vector<PropObject*> objects;
        for (int n = 0; n < sizes[k]; ++n) {
            PropObject* o = AddPropObject(&doc, true);
            // Two faces' numbers, and a last object without the rotation.
            for (int face = 0; face < 2; ++face) {
                // Each object gets two x shift and two y shift entries. The first x shift is "0"
                // and the second "8", while the merge reports "x shift=0".
                o->With("x shift", 1, face ? "8" : "0")->With("y shift", 1, "0");
                // Leaving rotation off the last object means rotation is not shared by all of
                // them, so it drops out of the merge.
                if (n + 1 < sizes[k])
                    o->With("rotation", 1, "0");
            }
            objects.push_back(o);
        }
        // AddPropObject and Prop_AddObject may already have asked for lists, so the counters are
        // zeroed to measure only what Show asks.
        for (PropObject* o : objects)
            o->asked = 0;
        Show();
        EXPECT_EQ(Merged(panel), "x shift=0 y shift=0") << sizes[k];
        for (PropObject* o : objects)
            mostAsked[k] = std::max(mostAsked[k], o->asked);
        doc.DeleteSelection();
    }
    EXPECT_GE(mostAsked[0], 1);
    EXPECT_EQ(mostAsked[1], mostAsked[0]);
}

TEST_F(PanelFixture, NoPropertyListsLeaveEverythingEmptyAndDisabled)
{
    // Both objects return nullptr for their list, so the panel has nothing to merge.
    AddPropObject(&doc, true, false);
    AddPropObject(&doc, true, false);
    Show();
    EXPECT_EQ(panel.PropertyBox()->count(), 0);
    EXPECT_FALSE(panel.PropertyBox()->isEnabled());
    EXPECT_FALSE(dialog.List()->isEnabled());
    EXPECT_FALSE(panel.ApplyButton()->isEnabled());
    EXPECT_FALSE(panel.NameEdit()->isEnabled()) << "two objects: no name";
}

TEST_F(PanelFixture, DifferingValuesAreWrittenOnlyOnceEdited)
{
    // light is shared at "300", while angle is 90 on one object and 180 on the other, so only
    // light merges with a value.
    PropObject* a = AddPropObject(&doc, true)->With("angle", CObjProp::integer, "90")->With("light", 1, "300");
    PropObject* b = AddPropObject(&doc, true)->With("angle", CObjProp::integer, "180")->With("light", 1, "300");
    Show();
    Select(panel, "light");
    Type(panel, "200");
    EXPECT_TRUE(panel.ApplyButton()->isEnabled());
    // Return in the value field applies, and only the edited light is written. SetPropA records
    // each write as "name=value".
    QTest::keyClick(panel.ValueEdit(), Qt::Key_Return);
    EXPECT_EQ(a->writes, std::vector<std::string>{"light=200"}) << "the differing angle stays out";
    EXPECT_EQ(b->Value("angle"), "180");

    Select(panel, "angle");
    // A differing property shows an empty value, with no guess taken from either object.
    EXPECT_EQ(panel.ValueEdit()->text(), "");
    // Typed and erased again: the value is mixed again and not written.
    Type(panel, "4");
    QTest::keyClick(panel.ValueEdit(), Qt::Key_Backspace);
    // After the backspace, the field is back to the empty text a differing value shows. The
    // property therefore counts as differing again, and OnApply writes neither angle.
    EXPECT_TRUE(panel.CurrentProp()->differs);
    EXPECT_FALSE(panel.ApplyButton()->isEnabled());
    panel.OnApply();
    EXPECT_EQ(a->Value("angle"), "90");
    EXPECT_EQ(b->Value("angle"), "180");

    Type(panel, "45");
    QTest::keyClick(panel.ValueEdit(), Qt::Key_Return);
    // A typed value replaces the differing one on every object. The dialog's first row is angle
    // because angle was the first property added.
    EXPECT_EQ(a->Value("angle"), "45");
    EXPECT_EQ(b->Value("angle"), "45");
    EXPECT_FALSE(panel.ApplyButton()->isEnabled());
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1).toStdString(), "45");
}

TEST_F(PanelFixture, ObjectsThatReportTheirChangesAllGetTheValue)
{
    std::vector<PropObject*> objects;
    for (const char* v : {"a", "b", "c"}) {
        // tellsPanel makes SetPropA call Prop_PropChange in the middle of the apply loop. The test
        // checks that the third object still receives "t9" after the panel has heard of the first
        // write.
        objects.push_back(AddPropObject(&doc, true)->With("target", CObjProp::string, v));
        objects.back()->tellsPanel = true;
    }
    Show();
    Type(panel, "t9");
    panel.OnApply();
    for (PropObject* o : objects)
        EXPECT_EQ(o->Value("target"), "t9");
    EXPECT_EQ(Merged(panel), "target=t9");
    // After the apply, nothing is left marked as changed, even with the change notices that came
    // in during the loop.
    EXPECT_FALSE(panel.AnyPropChanged());
}

TEST_F(PanelFixture, ChangeOutsideThePanelComparesAsMergingDoes)
{
    PropObject* a = AddPropObject(&doc, true)->With("wait", CObjProp::string, "");
    PropObject* b = AddPropObject(&doc, true)->With("wait", CObjProp::string, "1");
    Show();
    EXPECT_EQ(Merged(panel), "wait=*");
    // PropChange merges the named property again. An empty value still differs from "1", just as
    // in the first merge.
    panel.PropChange("wait");
    EXPECT_EQ(Merged(panel), "wait=*") << "\"\" and \"1\" still differ";
    // The value is written straight into the object's list, bypassing SetPropA. Only the
    // PropChange call tells the panel, and "1" against "1" now merges.
    a->props.head->SetString("1");
    panel.PropChange("wait");
    EXPECT_EQ(Merged(panel), "wait=1");
    EXPECT_EQ(panel.ValueEdit()->text(), "1");
    b->props.head->SetString("2");
    panel.PropChange("wait");
    EXPECT_EQ(Merged(panel), "wait=*");
    EXPECT_FALSE(panel.AnyPropChanged());
}

TEST_F(PanelFixture, FlagBitsAndChoices)
{
    // 5 is bits 1 and 4, so of the choices 1, 2 and 4, the rows for 1 and 4 start checked and the
    // row for 2 does not.
    PropObject* o = AddPropObject(&doc, true)->With("spawnflags", CObjProp::integer, "5");
    CObjProp* flags = o->props.head;
    for (const char* v : {"1", "2", "4"}) {
        // A choice has an empty name. Its value is the bit, and its display name is the row's
        // label.
        CObjProp* c = NewProp("", CObjProp::integer, v);
        c->SetDisplayName(CStringFormat("bit %s", v));
        flags->AddChoice(c);
    }
    Show();
    QListWidget* list = panel.ChoiceList();
    ASSERT_FALSE(list->isHidden());
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // Toggling the row for 4 clears that bit: 5 becomes 1, and the row is unchecked.
    panel.OnClickChoice(2, true);
    EXPECT_EQ(panel.ValueEdit()->text(), "1");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    // The user's own click on a check box goes the same way.
    list->item(2)->setCheckState(Qt::Checked);
    // Checking the row again sets bit 4: 1 | 4 = 5. This is the value the property had, so Apply
    // is off.
    EXPECT_EQ(panel.ValueEdit()->text(), "5");
    EXPECT_FALSE(panel.ApplyButton()->isEnabled()) << "back at the value it had";
    panel.OnClickChoice(1, false);
    EXPECT_EQ(panel.ValueEdit()->text(), "5") << "only the check box acts";
    // Selecting the entry already shown keeps its rows.
    QListWidgetItem* first = list->item(0);
    Select(panel, "spawnflags");
    // Comparing item pointers shows that the list was not rebuilt.
    EXPECT_EQ(list->item(0), first);
}

TEST_F(PanelFixture, ChoicesSelectTheirValueAndAClickPutsOneIn)
{
    PropObject* o = AddPropObject(&doc, true)->With("style", CObjProp::string, "2");
    CObjProp* style = o->props.head;
    // With this set, the choices act as a pick-one list: the row whose value matches "2" is the
    // selected one, not a checked one.
    style->SetSubType(true);
    for (const char* v : {"1", "2", "3"}) {
        CObjProp* c = NewProp("", CObjProp::string, v);
        c->SetDisplayName(CStringFormat("style %s", v));
        style->AddChoice(c);
    }
    Show();
    QListWidget* list = panel.ChoiceList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
    // visualItemRect is in viewport coordinates, so the click goes to the viewport at the row's
    // centre and lands on that item.
    const QRect row = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(panel.ValueEdit()->text(), "3");
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_TRUE(panel.ApplyButton()->isEnabled());
    QTest::keyClick(panel.ValueEdit(), Qt::Key_Return);
    EXPECT_EQ(o->Value("style"), "3");
}

TEST_F(PanelFixture, ValueEditFiltersByType)
{
    // Two properties, an integer and a colour, both empty.
    AddPropObject(&doc, true)->With("angle", CObjProp::integer, "")->With("_color", CObjProp::color, "");
    Show();
    Select(panel, "angle");
    // The letter is refused; the point stays, for Apply to refuse the value
    // rather than take "-15" from it.
    Type(panel, "-1.5x");
    EXPECT_EQ(panel.ValueEdit()->text(), "-1.5");
    Select(panel, "_color");
    EXPECT_FALSE(panel.Swatch()->isHidden());
    // In the colour field the minus sign is refused while digits, the point and spaces stay. "-1
    // 0.5 0" therefore becomes "1 0.5 0".
    Type(panel, "-1 0.5 0");
    EXPECT_EQ(panel.ValueEdit()->text(), "1 0.5 0");
}

TEST_F(PanelFixture, CancelledColourPutsBackEachObjectsOwnColour)
{
    PropObject* red = AddPropObject(&doc, true)->With("_color", CObjProp::color, "1.000000 0.000000 0.000000");
    PropObject* green = AddPropObject(&doc, true)->With("_color", CObjProp::color, "0.000000 1.000000 0.000000");
    Show();
    Select(panel, "_color");
    ASSERT_TRUE(panel.CurrentProp()->differs);
    // The lambda drives the dialog that OnClickColor opens, and the dynamic_cast asserts it is the
    // realtime colour dialog.
    WhenModalShows([&](QDialog* d) {
        auto* colours = dynamic_cast<CRealtimeColorDialog*>(d);
        ASSERT_NE(colours, nullptr);
        EXPECT_TRUE(red->writes.empty()) << "no preview before a change";
        colours->setCurrentColor(QColor(0, 0, 255));
        // A chosen colour is written at once as a preview, with each channel scaled by 255 and
        // printed to six places: blue 255 gives "0.000000 0.000000 1.000000".
        EXPECT_EQ(green->Value("_color"), "0.000000 0.000000 1.000000") << "the preview";
        colours->setCurrentColor(QColor(10, 20, 30));
        // The dialog is rejected after a second colour. Each object should then hold the colour it
        // had before the dialog, not one shared value.
        d->reject();
    });
    panel.OnClickColor();
    EXPECT_EQ(red->Value("_color"), "1.000000 0.000000 0.000000");
    EXPECT_EQ(green->Value("_color"), "0.000000 1.000000 0.000000");
    for (const std::string& w : red->writes)
        EXPECT_NE(w, "_color=") << "nothing writes an empty value";
    // After the cancel, the panel's copy is still the differing one with an empty value. The
    // preview's writes do not mark the document modified.
    EXPECT_TRUE(panel.CurrentProp()->differs);
    EXPECT_STREQ(panel.CurrentProp()->GetString(), "");
    EXPECT_FALSE(panel.ApplyButton()->isEnabled());
    EXPECT_FALSE(doc.IsModified());
    red->writes.clear();
    // With the red object's writes cleared first, this checks that Apply after a cancel sends
    // nothing.
    panel.OnApply();
    EXPECT_TRUE(red->writes.empty());

    WhenModalShows([&](QDialog* d) {
        // The cast is unchecked here because the first run has already shown which dialog this is.
        // Green 255 is written as "0.000000 1.000000 0.000000" to every object, so the value no
        // longer differs.
        static_cast<QColorDialog*>(d)->setCurrentColor(QColor(0, 255, 0));
        d->accept();
    });
    panel.OnClickColor();
    EXPECT_EQ(red->Value("_color"), "0.000000 1.000000 0.000000");
    EXPECT_FALSE(panel.CurrentProp()->differs);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(PanelFixture, NameIsEditedForOneObjectOnly)
{
    PropObject* o = AddPropObject(&doc, true);
    Show();
    ASSERT_TRUE(panel.NameEdit()->isEnabled());
    // AddPropObject named the object "object N" from its UID, and the name edit starts with that
    // text.
    EXPECT_EQ(panel.NameEdit()->text().toStdString(), o->GetName());
    EXPECT_FALSE(panel.SetNameButton()->isEnabled());
    panel.NameEdit()->clear();
    QTest::keyClicks(panel.NameEdit(), "door");
    EXPECT_TRUE(panel.SetNameButton()->isEnabled());
    QTest::keyClick(panel.NameEdit(), Qt::Key_Return);
    EXPECT_STREQ(o->GetName(), "door");
    EXPECT_TRUE(doc.IsModified());
    // Prop_AddObject put the object's item in the tree, and renaming updates that item's text.
    EXPECT_EQ(panel.GroupTree()->FindItemByUID(o->GetUID(), nullptr)->text(0), "door");
    // An empty name puts the object's own back.
    panel.NameEdit()->selectAll();
    QTest::keyClick(panel.NameEdit(), Qt::Key_Backspace);
    // With an empty field, OnSetName keeps the current name and shows it again in the field.
    panel.OnSetName();
    EXPECT_STREQ(o->GetName(), "door");
    EXPECT_EQ(panel.NameEdit()->text(), "door");

    AddPropObject(&doc, true);
    panel.UpdateSelection();
    // Only a single selected object can be renamed.
    EXPECT_FALSE(panel.NameEdit()->isEnabled());
}

TEST_F(PanelFixture, TextureFilterSetIsEnabledOnlyForAnotherFilter)
{
    doc.SetTextureFilter("Metal");
    Show();
    EXPECT_EQ(panel.TextureFilterBox()->currentText(), "Metal");
    // Set stays off while the text matches the document's filter.
    EXPECT_FALSE(panel.SetFilterButton()->isEnabled());
    QLineEdit* edit = panel.TextureFilterBox()->lineEdit();
    edit->selectAll();
    // The typed keys replace the selected text. "METAL" matches "Metal" when case is ignored.
    QTest::keyClicks(edit, "METAL");
    EXPECT_FALSE(panel.SetFilterButton()->isEnabled()) << "case is ignored";
    edit->selectAll();
    QTest::keyClicks(edit, "wood");
    ASSERT_TRUE(panel.SetFilterButton()->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(std::string(doc.GetTextureFilter()), "wood");
    // After Return the typed filter is the document's filter, so Set is off again.
    EXPECT_FALSE(panel.SetFilterButton()->isEnabled());
}

TEST_F(PanelFixture, PropertiesButtonFollowsTheDialogAndPeriodHidesIt)
{
    Show();
    // "<" shows while the dialog is hidden and ">" while it is shown.
    EXPECT_EQ(panel.PropertiesButton()->text(), "<");
    panel.OnToggleProperties();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(panel.PropertiesButton()->text(), ">");
    QTest::keyClick(dialog.List(), Qt::Key_Period);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(panel.PropertiesButton()->text(), "<");
}

TEST_F(PanelFixture, DialogRowEditsApplyToTheSelection)
{
    PropObject* a = AddPropObject(&doc, true)->With("target", CObjProp::string, "t1");
    PropObject* b = AddPropObject(&doc, true)->With("target", CObjProp::string, "t1");
    Show();
    ASSERT_EQ(dialog.RowCount(), 1);
    // OnRClickProperty opens a dialog with a line edit for the row's value. Accepting "t2" sends
    // it to every selected object, the row and the panel's value field.
    WhenModalShows([](QDialog* d) {
        QLineEdit* edit = d->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText("t2");
        d->accept();
    });
    dialog.OnRClickProperty(0);
    EXPECT_EQ(a->Value("target"), "t2");
    EXPECT_EQ(b->Value("target"), "t2");
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), "t2");
    EXPECT_EQ(panel.ValueEdit()->text(), "t2");
    EXPECT_TRUE(doc.IsModified());
}

namespace {
// Members are built in order: the application, then the guard that registers the game and game
// type, then the document bound to it. NewDoc can return null, which is why each test asserts doc
// first.
struct WorldFixture : ::testing::Test {
    WorldFixture()
    {
        TestApp();
        doc = guard.NewDoc();
        panel.SetModelessDialog(&dialog);
        // The game hands out its list only once the head is non-null. _color is row 0 and message
        // is row 1, and the tests click those rows by number.
        guard.game.props.AddItem(NewProp("_color", CObjProp::color, "1.000000 1.000000 1.000000"));
        guard.game.props.AddItem(NewProp("message", CObjProp::string, "hello"));
    }
    ~WorldFixture() override
    {
        panel.SetModelessDialog(nullptr);
        // The panel gives up the dialog and the document before any member is destroyed.
        panel.SetDocument(nullptr);
    }
    // Reads the game's own list, so the checks see what the Worldspawn run actually wrote.
    CObjProp* World(const char* name) { return CObjProp::FindProp(&guard.game.props, name); }

    AppFirst app;
    WorldGameGuard guard;
    std::unique_ptr<COrvexDoc> doc;
    CObjPropView panel;
    CObjectPropertiesDialog dialog{&panel, nullptr};
};
}  // namespace

TEST_F(WorldFixture, WorldspawnColourNeverReachesTheSelection)
{
    ASSERT_TRUE(doc);
    PropObject* entity = AddPropObject(doc.get(), true)->With("_color", CObjProp::color, "0.000000 0.000000 1.000000");
    panel.SetDocument(doc.get());
    panel.UpdateSelection();
    // The Worldspawn run is a second, application-modal properties dialog. While it is up, the
    // panel is in Worldspawn mode and the modeless dialog is emptied.
    WhenModalShows([&](QDialog* d) {
        auto* world = dynamic_cast<CObjectPropertiesDialog*>(d);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->windowTitle(), "Worldspawn");
        EXPECT_EQ(world->windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(panel.InWorldspawnMode());
        ASSERT_EQ(world->RowCount(), 2);
        EXPECT_EQ(dialog.RowCount(), 0) << "the modeless rows were emptied";
        WhenModalShows([&](QDialog* c) {
            static_cast<QColorDialog*>(c)->setCurrentColor(QColor(255, 0, 0));
            // The preview writes red into the world key only. The selected entity, which also has
            // a _color, gets no write.
            EXPECT_EQ(std::string(World("_color")->GetString()), "1.000000 0.000000 0.000000");
            EXPECT_TRUE(entity->writes.empty());
            c->reject();
        });
        world->OnClickProperty(0);
        // The reject puts the world colour back to its white.
        EXPECT_EQ(std::string(World("_color")->GetString()), "1.000000 1.000000 1.000000");
        WhenModalShows([&](QDialog* c) {
            static_cast<QColorDialog*>(c)->setCurrentColor(QColor(0, 255, 0));
            c->accept();
        });
        world->OnClickProperty(0);
        EXPECT_EQ(std::string(World("_color")->GetString()), "0.000000 1.000000 0.000000");
        // Period closes the Worldspawn dialog, and that ends EditWorldspawn.
        QTest::keyClick(world->List(), Qt::Key_Period);
    });
    panel.EditWorldspawn(doc.get());
    EXPECT_TRUE(entity->writes.empty());
    EXPECT_EQ(entity->Value("_color"), "0.000000 0.000000 1.000000");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(panel.InWorldspawnMode());
    // After the run, the modeless dialog is the panel's frame again, and its single row is the
    // entity's merged _color.
    EXPECT_EQ(panel.FrameDialog(), &dialog) << "the modeless dialog is back";
    EXPECT_EQ(dialog.RowCount(), 1);
    EXPECT_EQ(dialog.PropOfRow(0), panel.MergedList()->head);
}

TEST_F(WorldFixture, PeriodEndsTheWorldspawnRunAndTextEditsApply)
{
    ASSERT_TRUE(doc);
    panel.SetDocument(doc.get());
    // With nothing selected, the modeless dialog has no rows both before and after the run.
    panel.UpdateSelection();
    WhenModalShows([&](QDialog* d) {
        auto* world = static_cast<CObjectPropertiesDialog*>(d);
        WhenModalShows([](QDialog* input) {
            input->findChild<QLineEdit*>()->setText("bye");
            input->accept();
        });
        world->OnClickProperty(1);
        EXPECT_EQ(world->List()->topLevelItem(1)->text(1), "bye");
        QTest::keyClick(world->List(), Qt::Key_Period);
        EXPECT_FALSE(world->isVisible());
    });
    panel.EditWorldspawn(doc.get());
    EXPECT_EQ(std::string(World("message")->GetString()), "bye");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(dialog.RowCount(), 0) << "nothing selected";
    EXPECT_FALSE(dialog.List()->isEnabled());
}

// An Apply in the Worldspawn run writes only the keys the user changed: a
// world key set meanwhile by anything else keeps its new value, and one
// the user left alone keeps its text as it was.
TEST_F(WorldFixture, AnApplyWritesOnlyTheWorldKeysTheUserChanged)
{
    ASSERT_TRUE(doc);
    // A third world key, added so that the run shows three rows.
    guard.game.props.AddItem(NewProp("gridsize", CObjProp::vector, "64 64 128"));
    panel.SetDocument(doc.get());
    panel.UpdateSelection();
    WhenModalShows([&](QDialog* d) {
        auto* world = static_cast<CObjectPropertiesDialog*>(d);
        ASSERT_EQ(world->RowCount(), 3);
        WhenModalShows([](QDialog* input) {
            input->findChild<QLineEdit*>()->setText("bye");
            input->accept();
        });
        world->OnClickProperty(1);
        // Set by something else while the run shows the old colour.
        World("_color")->SetString("0.500000 0.250000 1.000000");
        // OnApply in Worldspawn mode writes only the message the user edited. The outside colour
        // and the untouched gridsize keep their text.
        panel.OnApply();
        EXPECT_EQ(std::string(World("message")->GetString()), "bye");
        EXPECT_EQ(std::string(World("_color")->GetString()), "0.500000 0.250000 1.000000");
        EXPECT_EQ(std::string(World("gridsize")->GetString()), "64 64 128");
        QTest::keyClick(world->List(), Qt::Key_Period);
    });
    panel.EditWorldspawn(doc.get());
    EXPECT_EQ(std::string(World("message")->GetString()), "bye");
    EXPECT_EQ(std::string(World("_color")->GetString()), "0.500000 0.250000 1.000000");
    EXPECT_EQ(std::string(World("gridsize")->GetString()), "64 64 128");
    EXPECT_TRUE(doc->IsModified());
}

// A paste into the nudge amount goes through its filter: text it would cut
// ("1e3" into "13") is not pasted, and the amount stays; a number is taken.
TEST_F(PanelFixture, APasteIntoTheNudgeAmountIsTakenWholeOrNotAtAll)
{
    Show();
    // The loop below sets the amount to 4 again before every case.
    doc.SetNudgeAmount(4);
    const struct {
        const char* clip;
        double amount;
    } cases[] = {{"abc", 4}, {"1e3", 4}, {"0.1", 0.1}, {"-2", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        doc.SetNudgeAmount(4);
        panel.NudgeEdit()->setText("4");
        // Selecting all the text makes the paste replace the field rather than insert into "4".
        panel.NudgeEdit()->selectAll();
        QApplication::clipboard()->setText(c.clip);
        QTest::keyClick(panel.NudgeEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(doc.GetNudgeAmount(), c.amount);
        // When a paste is taken, the field holds exactly the clipboard text. Comparing with 4
        // works because each expected amount is exact.
        EXPECT_EQ(panel.NudgeEdit()->text().toStdString(), c.amount == 4 ? "4" : c.clip);
    }
}

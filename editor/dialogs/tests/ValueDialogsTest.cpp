// The value dialogs: the property value with its choices, flags, colour and
// script, the live colour preview, and the keyframe dialogs.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CColorStatic.h"
#include "editor/dialogs/CFilterEdit.h"
#include "editor/dialogs/CKeyValueDialog.h"
#include "editor/dialogs/CKeyframeDialog.h"
#include "editor/dialogs/CRealtimeColorDialog.h"
#include "editor/dialogs/CScriptDialog.h"
#include "editor/dialogs/CScriptKeyframeDialog.h"
#include "editor/dialogs/CSelectionColorPreview.h"
#include "editor/dialogs/CValueText.h"
#include "editor/dialogs/tests/DialogTestObjects.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/model/CObjProp.h"
#include "foundation/tests/OffscreenApp.h"
#include "tests/support/CommaLocale.h"

namespace {
CObjProp* AddChoice(CObjProp* prop, const char* value, const char* display)
{
    CObjProp* choice = new CObjProp;
    choice->SetString(value);
    choice->SetDisplayName(display);
    prop->AddChoice(choice);
    return choice;
}

std::vector<int> CheckedRows(QListWidget* list)
{
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            rows.push_back(i);
    return rows;
}

QPoint CheckBoxOf(QListWidget* list, int row)
{
    // The check indicator sits at the left of the item.
    const QRect r = list->visualItemRect(list->item(row));
    return QPoint(r.left() + 10, r.center().y());
}
}  // namespace

TEST(ValueText, ColourBytesSurviveTheTextForEveryValue)
{
    // Written as byte/255 with "%f" and read back, every byte is itself: an
    // open and OK of the colour dialog never darkens a colour.
    for (int byte = 0; byte < 256; ++byte) {
        const int packed = CValueText::Pack(byte, 255 - byte, byte / 2);
        ASSERT_EQ(CValueText::PackedFromText(CValueText::TextFromPacked(packed)), packed) << byte;
    }
    EXPECT_EQ(CValueText::PackedFromText("1 0.5"), CValueText::Pack(255, 128, 0)) << "missing blue is 0";
    EXPECT_EQ(CValueText::PackedFromText("2 -1 nan"), CValueText::Pack(255, 0, 0)) << "held to a byte";
    EXPECT_EQ(std::string(CValueText::TextFromPacked(CValueText::Pack(255, 0, 51))), "1.000000 0.000000 0.200000");
}

TEST(ValueText, ColourTextIsTheSameInEveryLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no comma locale";
    EXPECT_EQ(std::string(CValueText::TextFromPacked(CValueText::Pack(255, 0, 51))), "1.000000 0.000000 0.200000");
    EXPECT_EQ(CValueText::PackedFromText("0.5 1 0"), CValueText::Pack(128, 255, 0));
}

TEST(ValueText, FlagsAndChoices)
{
    const struct {
        int value;
        const char* choice;
        bool checked;
        int toggled;
    } flags[] = {{5, "1", true, 4}, {5, "2", false, 7}, {5, "4", true, 1}, {5, "6", true, 1}, {0, "8", false, 8}};
    for (const auto& f : flags) {
        EXPECT_EQ(CValueText::FlagChecked(f.value, f.choice), f.checked) << f.choice;
        EXPECT_EQ(CValueText::ToggleFlag(f.value, f.choice), f.toggled) << f.choice;
    }
    EXPECT_TRUE(CValueText::ChoiceSelected("light", "light"));
    EXPECT_FALSE(CValueText::ChoiceSelected("Light", "light")) << "exactly, case included";
    EXPECT_FALSE(CValueText::ChoiceSelected("1.0", "1"));
}

TEST(KeyValueDialog, FlagMarksFollowTheValueAndACheckMarkClickTogglesItsBits)
{
    TestApp();
    CObjProp prop;
    prop.SetName("spawnflags");
    prop.SetType(CObjProp::integer);
    prop.SetString("5");
    AddChoice(&prop, "1", "Start Open");
    AddChoice(&prop, "2", "Reverse");
    AddChoice(&prop, "4", "Toggle");
    CKeyValueDialog dialog;
    dialog.m_pProp = &prop;
    dialog.m_strTitle = "Spawn Flags";
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Spawn Flags");
    EXPECT_FALSE(dialog.Swatch()->isVisible());
    EXPECT_FALSE(dialog.ScriptButton()->isVisible());
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "Reverse");
    EXPECT_EQ(CheckedRows(list), (std::vector<int>{0, 2}));

    // A click on the text does nothing; on the check mark it toggles.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog.Edit()->text(), "5");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 1));
    EXPECT_EQ(dialog.Edit()->text(), "7");
    EXPECT_EQ(dialog.m_nValue, 7);
    EXPECT_EQ(CheckedRows(list), (std::vector<int>{0, 1, 2}));

    // Typing is read back into the marks.
    dialog.Edit()->selectAll();
    QTest::keyClicks(dialog.Edit(), "2");
    EXPECT_EQ(CheckedRows(list), std::vector<int>{1});
    dialog.accept();
    EXPECT_EQ(std::string(dialog.m_strValue), "2");
}

TEST(KeyValueDialog, ChoicesSelectTheExactValueOnly)
{
    TestApp();
    CObjProp prop;
    prop.SetName("style");
    prop.SetType(CObjProp::string);
    prop.SetSubType(true);
    prop.SetString("slow");
    AddChoice(&prop, "fast", "Fast");
    AddChoice(&prop, "normal", "Normal");
    CKeyValueDialog dialog;
    dialog.m_pProp = &prop;
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_TRUE(dialog.List()->selectedItems().isEmpty()) << "no choice matches";
    QTest::mouseClick(dialog.List()->viewport(), Qt::LeftButton, {},
                      dialog.List()->visualItemRect(dialog.List()->item(1)).center());
    EXPECT_EQ(dialog.Edit()->text(), "normal");
    ASSERT_EQ(dialog.List()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.List()->selectedItems()[0]->text(), "Normal");
    dialog.Edit()->clear();
    QTest::keyClicks(dialog.Edit(), "fast");
    EXPECT_EQ(dialog.List()->selectedItems()[0]->text(), "Fast");
}

TEST(KeyValueDialog, TypedColourTurnsTheSwatchAndEmptyValueDisablesOk)
{
    TestApp();
    CObjProp prop;
    prop.SetName("_color");
    prop.SetType(CObjProp::color);
    prop.SetString("0 0 1");
    CKeyValueDialog dialog;
    dialog.m_pProp = &prop;
    dialog.m_bAllowEmpty = false;
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_TRUE(dialog.Swatch()->isVisible());
    EXPECT_EQ(dialog.List()->count(), 0);
    EXPECT_EQ(dialog.Swatch()->Color(), QColor(0, 0, 255)) << "shown from the start";
    dialog.Edit()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.Edit(), "1 0 0");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.Swatch()->Color(), QColor(255, 0, 0));
    const QImage pixels = dialog.Swatch()->grab().toImage();
    EXPECT_EQ(QColor(pixels.pixel(pixels.width() / 2, pixels.height() / 2)), QColor(255, 0, 0));
}

TEST(KeyValueDialog, ColourCancelPutsBackEachObjectsOwnColour)
{
    TestApp();
    COrvexDoc doc;
    TestObject* red = AddTestObject(&doc, true);
    red->SetColor("1.000000 0.000000 0.000000");
    TestObject* green = AddTestObject(&doc, true);
    green->SetColor("0.000000 1.000000 0.000000");
    TestObject* outside = AddTestObject(&doc, false);
    // The selection's values differ, so the panel hands over an empty value.
    CObjProp prop;
    prop.SetName("_color");
    prop.SetType(CObjProp::color);
    CKeyValueDialog dialog;
    dialog.m_pProp = &prop;
    dialog.m_pDoc = &doc;
    dialog.OnInitDialog();

    EXPECT_EQ(sysColorDialog, nullptr);
    WhenModalShows([&](QDialog* d) {
        auto* colours = dynamic_cast<CRealtimeColorDialog*>(d);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(sysColorDialog, colours);
        EXPECT_EQ(red->writes, 0) << "no preview before a real change";
        colours->setCurrentColor(QColor(0, 0, 255));
        EXPECT_EQ(std::string(red->Color()), "0.000000 0.000000 1.000000");
        EXPECT_EQ(std::string(green->Color()), "0.000000 0.000000 1.000000");
        colours->setCurrentColor(QColor(10, 20, 30));
        d->reject();
    });
    dialog.OnColorButton();
    EXPECT_EQ(sysColorDialog, nullptr);
    EXPECT_EQ(std::string(red->Color()), "1.000000 0.000000 0.000000");
    EXPECT_EQ(std::string(green->Color()), "0.000000 1.000000 0.000000");
    EXPECT_EQ(outside->writes, 0);
    EXPECT_EQ(dialog.result(), 0) << "the value dialog stays open";
}

TEST(KeyValueDialog, ColourOkWritesTheChosenColourAndEndsTheDialog)
{
    TestApp();
    COrvexDoc doc;
    TestObject* object = AddTestObject(&doc, true);
    CObjProp prop;
    prop.SetName("_color");
    prop.SetType(CObjProp::color);
    prop.SetString("0.003922 0.007843 0.011765");  // bytes 1 2 3
    CKeyValueDialog dialog;
    dialog.m_pProp = &prop;
    dialog.m_pDoc = &doc;
    dialog.OnInitDialog();
    WhenModalShows([](QDialog* d) {
        EXPECT_EQ(static_cast<QColorDialog*>(d)->currentColor(), QColor(1, 2, 3)) << "never darkened";
        d->accept();
    });
    dialog.OnColorButton();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(std::string(dialog.m_strValue), "0.003922 0.007843 0.011765");
    EXPECT_EQ(dialog.Edit()->text(), "0.003922 0.007843 0.011765");
    EXPECT_EQ(object->writes, 0) << "the caller applies the value";
}

TEST(KeyValueDialog, ScriptButtonEditsTheScript)
{
    TestApp();
    CObjProp prop;
    prop.SetName("script");
    prop.SetType(CObjProp::script);
    prop.SetString("wait 1");
    CKeyValueDialog dialog;
    dialog.m_pProp = &prop;
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_TRUE(dialog.ScriptButton()->isVisible());
    EXPECT_FALSE(dialog.Swatch()->isVisible());
    WhenModalShows([](QDialog* d) {
        auto* edit = d->findChild<QPlainTextEdit*>("edit1029");
        EXPECT_EQ(edit->toPlainText(), "wait 1");
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "go");
        EXPECT_TRUE(d->isVisible()) << "Return makes a new line";
        d->accept();
    });
    dialog.OnEditScript();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(std::string(dialog.m_strValue), "wait 1\ngo");
}

TEST(KeyframeDialogs, FiltersLabelsAndTheEmptyRule)
{
    TestApp();
    CKeyframeDialog key;
    key.m_timeText = "1.500";
    key.m_valueText = "90";
    key.m_title = "Field Of View";
    key.m_labelText = "FOV";
    key.m_valueFilter = 37;
    key.m_allowEmpty = false;
    key.OnInitDialog();
    key.show();
    EXPECT_EQ(key.windowTitle(), "Field Of View");
    EXPECT_EQ(key.Label()->text(), "FOV");
    EXPECT_EQ(key.TimeEdit()->GetFilter(), CFilterEdit::kNumberFilter);
    EXPECT_EQ(key.ValueEdit()->GetFilter(), 37);
    EXPECT_EQ(key.ValueEdit()->selectedText(), "90");
    QTest::keyClick(key.ValueEdit(), Qt::Key_Delete);
    EXPECT_FALSE(key.OkButton()->isEnabled());
    QTest::keyClicks(key.ValueEdit(), "75");
    key.TimeEdit()->setText("2");
    key.accept();
    EXPECT_EQ(std::string(key.m_valueText), "75");
    EXPECT_EQ(std::string(key.m_timeText), "2");

    CScriptKeyframeDialog script;
    script.m_timeText = "0.250";
    script.m_scriptText = "say hi";
    script.OnInitDialog();
    EXPECT_EQ(script.TimeEdit()->GetFilter(), CFilterEdit::kNumberFilter);
    EXPECT_EQ(script.ScriptEdit()->toPlainText(), "say hi");
    script.ScriptEdit()->setPlainText("a\nb");
    script.accept();
    EXPECT_EQ(std::string(script.m_scriptText), "a\nb");
    EXPECT_EQ(std::string(script.m_timeText), "0.250");
}

// The filtered edit, the one-line input, the check-map window, the game-type
// chooser and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CAboutDlg.h"
#include "editor/dialogs/CCheckMapDialog.h"
#include "editor/dialogs/CChooseGameType.h"
#include "editor/dialogs/CFileDialog.h"
#include "editor/dialogs/CFilterEdit.h"
#include "editor/dialogs/CInputLineDialog.h"
#include "editor/dialogs/CInputLineWindow.h"
#include "editor/dialogs/CSystemSound.h"
#include "editor/dialogs/tests/DialogTestObjects.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "foundation/tests/OffscreenApp.h"
#include "foundation/tests/TestFolder.h"

// --- the filtered edit

TEST(FilterEdit, RefusesExactlyItsClassesAtEveryBoundary)
{
    // Each row gives filter bits, one character code and whether Refuses must reject it. Bit 1
    // covers A–Z and a–z and bit 2 the digits. Bit 4 covers codes 33–47, 58–64 and 91–96 except
    // '-' and '.'. Bit 8 covers backspace (8), and 0x10, 0x20 and 0x40 cover minus, space and
    // period alone. The rows on each side of a range check its ends.
    const struct {
        int bits;
        int ch;
        bool refused;
    } cases[] = {
        {1, 'A', true},   {1, 'Z', true},  {1, 'a', true},  {1, 'z', true},  {1, '@', false}, {1, '[', false},
        {1, '`', false},  {1, '{', false}, {2, '0', true},  {2, '9', true},  {2, '/', false}, {2, ':', false},
        {4, 33, true},    {4, 44, true},   {4, '-', false}, {4, '.', false}, {4, '/', true},  {4, '0', false},
        {4, 57, false},   {4, 58, true},   {4, 64, true},   {4, 65, false},  {4, 90, false},  {4, 91, true},
        {4, 96, true},    {4, 97, false},  {4, 122, false}, {4, 123, false}, {4, 126, false}, {4, ' ', false},
        {8, 8, true},     {0, 8, false},   {0x10, '-', true}, {0x20, ' ', true}, {0x40, '.', true},
        {0, 'a', false},  {0x7f, '~', false},
        {37, 'e', true},  {37, '-', false}, {37, '.', false}, {37, '5', false}, {37, ' ', true},
        {101, '.', true}, {101, '-', false}, {101, '7', false},
    };
    // Combined bits refuse the union: 37 is 1+4+32, so 'e' and ' ' are refused while '-', '.' and
    // '5' pass.
    for (const auto& c : cases)
        EXPECT_EQ(CFilterEdit::Refuses(c.bits, c.ch), c.refused) << "bits " << c.bits << " char " << c.ch;
}

TEST(FilterEdit, ARefusedCharacterIsSaidAndPastedTextIsTakenWholeOrNotAtAll)
{
    TestApp();
    std::vector<std::string> sounds;
    // SetPlayer returns the player it replaces; it is put back at the end so later tests do not
    // push into this vector.
    const CSystemSound::Player previous =
        CSystemSound::SetPlayer([&](const char* alias) { sounds.push_back(alias); });
    CFilterEdit edit;
    edit.SetFilter(CFilterEdit::kNumberFilter);
    edit.show();
    // The number filter refuses the 'e' but lets '-' and '.' through, and the one refused key
    // plays exactly one exclamation sound.
    QTest::keyClicks(&edit, "1e-5.2");
    EXPECT_EQ(edit.text(), "1-5.2") << "the exponent letter is dropped";
    EXPECT_EQ(edit.LastRefusal(), "\"e\" cannot be typed in this field.") << "but not in silence";
    EXPECT_EQ(sounds, std::vector<std::string>{"SystemExclamation"});
    // With only the number filter, backspace still edits the text.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1-5.");

    edit.SetFilter(CFilterEdit::kNumberFilter | CFilterEdit::kBackspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1-5.") << "backspace refused by bit 8";

    // Pasted text the filter would cut is refused whole: "1e3" never becomes "13".
    edit.SetFilter(CFilterEdit::kNumberFilter);
    // Each paste starts from "1-5." fully selected, so an accepted paste replaces it all and a
    // refused one leaves it as it was. "-8\nrest" is expected to keep only its first line.
    const struct {
        const char* clip;
        const char* after;
        bool refused;
    } pastes[] = {
        {"abc", "1-5.", true},
        {"1e3", "1-5.", true},
        {"0.25", "0.25", false},
        {"-8\nrest", "-8", false},
    };
    for (const auto& c : pastes) {
        sounds.clear();
        edit.setText("1-5.");
        edit.selectAll();
        QApplication::clipboard()->setText(c.clip);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text().toStdString(), c.after) << c.clip;
        // The sounds vector is cleared per row: one sound per refused paste and none for an
        // accepted one.
        EXPECT_EQ(sounds.size(), c.refused ? 1u : 0u) << c.clip;
    }
    // The accepted "0.25" and "-8\nrest" pastes after "1e3" leave its refusal message in place, so
    // the last refusal is the one read here.
    EXPECT_EQ(edit.LastRefusal(), "\"1e3\" was not pasted: this field cannot take all of it.");

    // The context menu's Paste goes through the same filter.
    edit.setText("12");
    edit.selectAll();
    QApplication::clipboard()->setText("x9");
    // The event opens the edit's standard menu as the active popup; its Paste action is found by
    // its text with the mnemonic '&' removed.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&edit, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().remove('&').startsWith("Paste"))
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    // "x9" holds a letter, so the menu's Paste is refused whole and "12" stays.
    EXPECT_EQ(edit.text(), "12");
    CSystemSound::SetPlayer(previous);
}

TEST(FilterEdit, TextAnInputMethodCommitsIsFilteredAsTyped)
{
    TestApp();
    CFilterEdit edit;
    // 101 is 1+4+32+64: letters, the bit-4 punctuation, space and period are refused. So "1a2.5
    // -3" loses 'a', '.' and ' ', leaving "125-3".
    edit.SetFilter(101);
    edit.show();
    // Unlike a paste, a committed input-method string is cut character by character rather than
    // refused whole.
    QInputMethodEvent commit;
    commit.setCommitString("1a2.5 -3");
    QCoreApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.text(), "125-3");
    QInputMethodEvent clean;
    clean.setCommitString("7");
    QCoreApplication::sendEvent(&edit, &clean);
    EXPECT_EQ(edit.text(), "125-37") << "text the filter keeps whole goes in as it is";
}

// --- the one-line input

TEST(InputLine, ShowsTheValueSelectedAndEnablesOkByTheEmptyRule)
{
    TestApp();
    CInputLineWindow window;
    // Setup takes the title, the initial text, the filter bits and whether an empty value is
    // allowed. The initial text starts selected, so one Delete erases it all.
    window.Setup("Hollow Depth", "16", CFilterEdit::kNumberFilter, false);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Hollow Depth");
    EXPECT_EQ(window.Edit()->text(), "16");
    EXPECT_EQ(window.Edit()->selectedText(), "16");
    EXPECT_EQ(window.Edit()->GetFilter(), CFilterEdit::kNumberFilter);
    EXPECT_TRUE(window.OkButton()->isEnabled());
    QTest::keyClick(window.Edit(), Qt::Key_Delete);
    EXPECT_FALSE(window.OkButton()->isEnabled()) << "erased, empty not allowed";
    QTest::keyClick(window.Edit(), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible()) << "Enter cannot get past a disabled OK";
    QTest::keyClicks(window.Edit(), "8");
    EXPECT_TRUE(window.OkButton()->isEnabled());

    CInputLineWindow allowed;
    // With empty allowed, OK is enabled even with no text.
    allowed.Setup("Any", "", 0, true);
    EXPECT_TRUE(allowed.OkButton()->isEnabled());
}

TEST(InputLine, ModalRunGivesTheTypedValueAfterOkAndKeepsItOnCancel)
{
    TestApp();
    // New and Delete are paired; Delete(nullptr) at the end is a call the dialog code must accept.
    CInputLineDialog* dialog = CInputLineDialog::New();
    dialog->SetTitle("Select Object By UID");
    dialog->SetValue("12");
    dialog->SetFilter(CFilterEdit::kNumberFilter);
    // The action runs once DoModal's event loop is up; "edit1029" is the edit's object name. The
    // typed keys replace the preset "12", and the number filter refuses the 'x', leaving "42".
    // Return then presses OK.
    WhenModalShows([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Select Object By UID");
        auto* edit = d->findChild<CFilterEdit*>("edit1029");
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "4x2");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog->DoModal(), IDOK);
    EXPECT_STREQ(dialog->GetValue(), "42");

    // The same dialog object runs a second time. The "99" typed before reject is not stored, so
    // GetValue keeps the "42" from the accepted run.
    WhenModalShows([](QDialog* d) {
        QTest::keyClicks(d->findChild<CFilterEdit*>("edit1029"), "99");
        d->reject();
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    EXPECT_STREQ(dialog->GetValue(), "42");
    CInputLineDialog::Delete(dialog);
    CInputLineDialog::Delete(nullptr);
}

// --- the check-map window

namespace {
// Installs a player that records each alias while the recorder lives and puts the previous player
// back in its destructor, so a failing assertion cannot leave the recorder installed.
class SoundRecorder {
public:
    SoundRecorder()
    {
        m_previous = CSystemSound::SetPlayer([this](const char* alias) { played.push_back(alias); });
    }
    ~SoundRecorder() { CSystemSound::SetPlayer(m_previous); }
    std::vector<std::string> played;

private:
    CSystemSound::Player m_previous;
};

// Copies the list's item texts in order, for whole-list comparisons.
std::vector<std::string> Lines(QListWidget* list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i)
        lines.push_back(list->item(i)->text().toStdString());
    return lines;
}
}  // namespace

TEST(CheckMapDialog, MapWithoutFaultsListsTheTwoStatusLinesAndPlaysTheAsterisk)
{
    TestApp();
    SoundRecorder sounds;
    COrvexDoc doc;
    // Three clean objects give the count in the summary line.
    for (int i = 0; i < 3; ++i)
        AddTestObject(&doc, false);
    CCheckMapDialog dialog;
    dialog.CheckObjects(&doc, false);
    EXPECT_EQ(Lines(dialog.List()),
              (std::vector<std::string>{"Checking Map...", "Checked 3 object(s), found 0 error(s)"}));
    // Status lines carry -1 as item data, marking them as naming no object.
    EXPECT_EQ(dialog.ItemData(0), -1);
    EXPECT_EQ(dialog.ItemData(1), -1);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"SystemAsterisk"});
    EXPECT_TRUE(dialog.CloseButton()->isEnabled());
}

TEST(CheckMapDialog, FaultsAreListedWithTheirUIDsAndDoubleClickSelectsTheObject)
{
    TestApp();
    SoundRecorder sounds;
    QWidget mainWindow;
    // The dialog gets a parent window, and that window's enabled state is checked after the check
    // runs.
    CCheckMapDialog dialog(&mainWindow);
    COrvexDoc doc;
    TestObject* a = AddTestObject(&doc, false);
    TestObject* faulty = AddTestObject(&doc, false);
    faulty->faulty = true;
    TestObject* partner = AddTestObject(&doc, false);
    TestObject* deleted = AddTestObject(&doc, false);
    deleted->faulty = true;
    CObjectGroup* group = new CObjectGroup;
    doc.AssignUID(group);
    // faulty and partner form one group, linked both ways: the group lists their UIDs and each
    // object holds the group's UID.
    const int32_t members[] = {faulty->GetUID(), partner->GetUID()};
    group->SetMembers(members, 2);
    faulty->SetGroupUID(group->GetUID());
    partner->SetGroupUID(group->GetUID());
    doc.GetObjectGroupList()->AddItem(group);

    dialog.ShowAndCheck(&doc, false);
    EXPECT_TRUE(dialog.isVisible());
    // Fault lines come in map order between the two status lines, each with the message its object
    // wrote. The summary counts all four objects and both faults.
    ASSERT_EQ(Lines(dialog.List()),
              (std::vector<std::string>{"Checking Map...", "fault " + std::to_string(faulty->GetUID()),
                                        "fault " + std::to_string(deleted->GetUID()),
                                        "Checked 4 object(s), found 2 error(s)"}));
    EXPECT_EQ(dialog.ItemData(1), faulty->GetUID());
    EXPECT_EQ(sounds.played, std::vector<std::string>{"SystemExclamation"});
    EXPECT_TRUE(mainWindow.isEnabled());
    // Each object is checked once, the grouped partner included.
    EXPECT_EQ(a->checks, 1);
    EXPECT_EQ(partner->checks, 1);

    // Row 0 is a status line with item data -1, and -1 is no row at all; neither changes the
    // selection.
    dialog.OnDblClkList(0);  // a status line
    EXPECT_TRUE(faulty->IsSelected()) << "nothing happened";
    dialog.OnDblClkList(-1);  // no entry
    doc.ClearSelection();
    // Row 1 holds faulty's UID. Double-clicking it selects that object, and its group brings
    // partner along.
    dialog.OnDblClkList(1);
    EXPECT_TRUE(faulty->IsSelected());
    EXPECT_TRUE(partner->IsSelected()) << "through its group";

    // Deleting the object leaves its row and UID in the list, so a double-click on that row has no
    // object to select.
    const int goneUID = deleted->GetUID();
    doc.DetachObject(deleted);
    delete deleted;
    dialog.OnDblClkList(2);
    EXPECT_EQ(doc.GetSelectedObjectList()->head, nullptr) << "only cleared";
    EXPECT_EQ(dialog.ItemData(2), goneUID);

    // Close hides the dialog; Reset then empties the list and drops its document pointer.
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    dialog.Reset();
    EXPECT_EQ(dialog.List()->count(), 0);
    EXPECT_EQ(dialog.Document(), nullptr);
}

// --- the game-type chooser

namespace {
// Writes four game definitions, a name then a game per file, into base/ of a temporary start
// folder. Each is loaded into the global sysGameDefList. The destructor removes them again.
class GameTypes {
public:
    GameTypes()
    {
        folder.UseAsStartFolder();
        const char* files[][2] = {{"quake2b.txt", "quake2 Quake2\n"}, {"q1.txt", "Quake Quake\n"},
                                  {"q2.txt", "Alpha2 Quake2\n"},     {"q3.txt", "Quake3 Quake3\n"}};
        for (const auto& f : files) {
            folder.Write(std::string("base/") + f[0], f[1]);
            CGameDef* def = CGameDef::LoadFromFile((std::string("/base/") + f[0]).c_str());
            sysGameDefList.AddItem(def);
            defs.push_back(def);
        }
    }
    // The remembered index outlives each chooser, so it is reset to 0 here; otherwise later tests
    // would start at this test's choice.
    ~GameTypes()
    {
        for (CGameDef* def : defs)
            sysGameDefList.DeleteItem(def);
        CChooseGameType::SetRememberedIndex(0);
    }
    PrefixGuard prefixes;
    TestFolder folder;
    std::vector<CGameDef*> defs;
};

std::vector<std::string> Names(const std::vector<CString>& names)
{
    std::vector<std::string> out;
    for (const CString& n : names)
        out.push_back(n.c_str());
    return out;
}
}  // namespace

TEST(ChooseGameType, OffersTheFilteredGameTypesSortedAndRemembersTheLastChoice)
{
    TestApp();
    GameTypes types;
    // Names come sorted without regard to case. A game argument keeps only definitions whose game
    // matches it exactly, case included.
    EXPECT_EQ(Names(CChooseGameType::GameTypeNames(nullptr)),
              (std::vector<std::string>{"Alpha2", "Quake", "quake2", "Quake3"}));
    EXPECT_EQ(Names(CChooseGameType::GameTypeNames("Quake2")), (std::vector<std::string>{"Alpha2", "quake2"}));
    EXPECT_EQ(Names(CChooseGameType::GameTypeNames("Quake3")), std::vector<std::string>{"Quake3"});
    EXPECT_TRUE(CChooseGameType::GameTypeNames("quake3").empty()) << "game names match exactly";

    CChooseGameType::SetRememberedIndex(0);
    CChooseGameType first;
    WhenModalShows([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Choose Game Type");
        auto* list = d->findChild<QListWidget*>("list1075");
        // Row 2 of the sorted list is "quake2"; the double-click accepts the dialog with that row
        // chosen.
        const QPoint at = list->visualItemRect(list->item(2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(first.DoModal(), QDialog::Accepted);
    EXPECT_EQ(std::string(first.GetGameType()), "quake2");
    EXPECT_EQ(CChooseGameType::RememberedIndex(), 2);

    // The next chooser of the run starts there; a shorter list at its end.
    CChooseGameType again;
    // OnInitDialog is called directly to fill the list and set the current row without running the
    // dialog.
    again.OnInitDialog();
    EXPECT_EQ(again.List()->currentRow(), 2);
    EXPECT_EQ(std::string(again.GetGameType()), "quake2");
    CChooseGameType import("Quake2");
    import.SetTitle("Choose Game Type For File Import:");
    import.OnInitDialog();
    EXPECT_EQ(import.windowTitle(), "Choose Game Type For File Import:");
    // The remembered index 2 lies past the end of the two-row list {"Alpha2", "quake2"}, so the
    // chooser lands on row 1.
    EXPECT_EQ(import.List()->currentRow(), 1);
}

TEST(ChooseGameType, OneRunForTheDocumentGivesTheChosenName)
{
    TestApp();
    GameTypes types;
    CString chosen = "unchanged";
    WhenModalShows([](QDialog* d) { d->reject(); });
    // On cancel Choose returns false and leaves the out string as it was.
    EXPECT_FALSE(CChooseGameType::Choose("Quake3", "Pick", &chosen));
    EXPECT_EQ(std::string(chosen), "unchanged");
    WhenModalShows([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Pick");
        d->accept();
    });
    // Accepted without a click, Choose gives the current row, here the only type the filter keeps.
    EXPECT_TRUE(CChooseGameType::Choose("Quake3", "Pick", &chosen));
    EXPECT_EQ(std::string(chosen), "Quake3") << "the only type of its game";
}

TEST(ChooseGameType, AnEmptyListLeavesOnlyCancel)
{
    TestApp();
    GameTypes types;
    // No definition names this game, so the list is empty: OK stays disabled and the chosen name
    // is empty.
    CChooseGameType chooser("NoSuchGame");
    chooser.OnInitDialog();
    EXPECT_EQ(chooser.List()->count(), 0);
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    EXPECT_TRUE(std::string(chooser.GetGameType()).empty());
}

TEST(AboutDlg, ShowsTheProgramNameAndVersion)
{
    TestApp();
    CAboutDlg about;
    bool found = false;
    // Looks at every label for the exact version line, wherever the layout puts it.
    for (QLabel* label : about.findChildren<QLabel*>())
        found = found || label->text() == CAboutDlg::VersionLine();
    EXPECT_TRUE(found);
    EXPECT_TRUE(CAboutDlg::VersionLine().startsWith("Orvex"));
}

// --- file dialogs

TEST(FileDialog, FiltersAndDefaultExtensions)
{
    // QtFilter turns the '|'-separated description and pattern pairs, ended by "||", into Qt's
    // ";;"-joined descriptions, which carry their patterns in parentheses.
    EXPECT_EQ(CFileDialog::QtFilter("DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||"),
              "DXF Files (*.dxf);;All Files (*.*)");
    EXPECT_EQ(CFileDialog::QtFilter(""), "");
    // The extension is added only when the file name has none. "dm1.DXF" keeps its own in any
    // case, and the dot in "maps.v2" belongs to a folder, so "dm1" still gets ".dxf".
    EXPECT_EQ(CFileDialog::WithDefaultExtension("/maps/dm1", "dxf"), "/maps/dm1.dxf");
    EXPECT_EQ(CFileDialog::WithDefaultExtension("/maps/dm1.DXF", "dxf"), "/maps/dm1.DXF");
    EXPECT_EQ(CFileDialog::WithDefaultExtension("/maps.v2/dm1", "dxf"), "/maps.v2/dm1.dxf");
}

TEST(FileDialog, AProposalWithAFolderStartsTheDialogInThatFolder)
{
    TestApp();
    TestFolder folder;
    folder.MakeFolder("maps");
    const std::string maps = folder.Path() + "/maps";
    struct Case {
        std::string proposed;
        std::string selected;  // the file the dialog shows chosen
    };
    // A file path opens its folder with that file selected; a bare folder opens the folder itself,
    // and no selection is checked.
    const Case cases[] = {
        {maps + "/dm1.dxf", maps + "/dm1.dxf"},
        {maps, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        IDocDialogs::FileRequest request;
        request.title = "Export As .DXF File";
        request.filter = "DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||";
        request.proposedName = c.proposed.c_str();
        // The lambda captures c by reference, which holds because it runs inside Ask's modal loop
        // within this iteration.
        WhenModalShows([&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->directory().absolutePath().toStdString(), maps);
            if (!c.selected.empty()) {
                EXPECT_EQ(files->selectedFiles().value(0).toStdString(), c.selected);
            }
            d->reject();
        });
        CString path;
        EXPECT_FALSE(CFileDialog::Ask(request, nullptr, &path));
    }
}

// A save dialog asks its own question before replacing a file only where
// the caller asks none.
TEST(FileDialog, ASaveAsksBeforeReplacingUnlessTheCallerDoes)
{
    TestApp();
    TestFolder folder;
    folder.Write("there.dxf", "0\nEOF\n");
    // Runs once with confirmOverwrite on and once off; "there.dxf" exists, so a replace question
    // could arise.
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "the dialog asks" : "the caller asks");
        IDocDialogs::FileRequest request;
        request.title = "Export As .DXF File";
        request.filter = "DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||";
        request.defaultExt = "dxf";
        request.proposedName = "there.dxf";
        request.confirmOverwrite = confirm;
        WhenModalShows([&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            // The dialog's own overwrite question is off exactly when the caller says it asks one
            // itself.
            EXPECT_EQ(files->testOption(QFileDialog::DontConfirmOverwrite), !confirm);
            d->reject();
        });
        CString path;
        EXPECT_FALSE(CFileDialog::Ask(request, nullptr, &path));
    }
}

TEST(FileDialog, SaveRunGivesTheChosenPath)
{
    TestApp();
    TestFolder folder;
    IDocDialogs::FileRequest request;
    request.title = "Export As .DXF File";
    request.filter = "DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||";
    request.defaultExt = "dxf";
    request.proposedName = "dm1.dxf";
    // The chosen name "out" has no extension, so Ask gives it back with the default "dxf"
    // appended.
    const QString wanted = QString::fromStdString(folder.Path() + "/out");
    WhenModalShows([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), "Export As .DXF File");
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        files->selectFile(wanted);
        static_cast<QDialog*>(files)->accept();
    });
    CString path;
    ASSERT_TRUE(CFileDialog::Ask(request, nullptr, &path));
    EXPECT_EQ(std::string(path), folder.Path() + "/out.dxf");
}

// The framework's open and save through the document's routes: native file,
// import (pending or chosen), export, read-only targets and native titles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/ICompileWindow.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/sdk/SysServices.h"
#include "foundation/ReplaceFile.h"
#include "foundation/tests/KilledSave.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RouteImporter : public CPluginFileImport {
public:
    void Release() override {}
    bool Import(const char* path, COrvexDoc* doc) override
    {
        paths.push_back(path);
        if (ok)
            AddBox(doc, vec3(0, 0, 0), vec3(8, 8, 8), false);
        return ok;
    }
    const char* GetTypeName() override { return "Doc Map"; }
    const char* GetExtension() override { return "dmap"; }
    const char* GetGameName() override { return "DocPluginGame"; }
    std::vector<std::string> paths;
    bool ok = true;
};

class RouteExporter : public CPluginFileExport {
public:
    void Release() override {}
    bool Export(const char* path, bool forCompile, COrvexDoc*) override
    {
        paths.push_back(path);
        EXPECT_FALSE(forCompile);
        if (!ok)
            return false;
        std::ofstream(path, std::ios::binary) << "exported\n";
        return true;
    }
    const char* GetTypeName() override { return "Doc Map"; }
    const char* GetExtension() override { return "dmap"; }
    CString WhatExportLoses(const char*) override { return loses.c_str(); }
    std::vector<std::string> paths;
    bool ok = true;
    std::string loses;
};

class RouteDialogs : public IDocDialogs {
public:
    RouteDialogs() { m_previous = sysDocDialogs, sysDocDialogs = this; }
    ~RouteDialogs() override { sysDocDialogs = m_previous; }
    void HideCheckMap() override {}
    void ResetCheckMap() override {}
    void ClearTrackAnimation() override {}
    void BuildPluginMenus(COrvexDoc*) override {}
    // Each chooser gets the next answer (empty: cancelled).
    bool ChooseGameType(const char*, const char*, CString* chosen) override
    {
        ++chooserShown;
        if (choices.empty())
            return false;
        const std::string next = choices.front();
        choices.erase(choices.begin());
        if (next.empty())
            return false;
        *chosen = next.c_str();
        return true;
    }
    bool AskFileName(const FileRequest& request, CString* path) override
    {
        title = request.title;
        filter = request.filter;
        proposed = request.proposedName;
        confirmOverwrite = request.confirmOverwrite;
        if (answer.empty())
            return false;
        *path = answer.c_str();
        return true;
    }
    std::vector<std::string> choices;
    int chooserShown = 0;
    std::string title, filter, proposed, answer;
    bool confirmOverwrite = true;

private:
    IDocDialogs* m_previous;
};

// Keeps what is written to the console while it lives.
class ConsoleLines : public ISysShell {
public:
    ConsoleLines() : m_previous(Sys_SetShell(this)) {}
    ~ConsoleLines() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char* text) override { text_ += text; }
    void RedrawWindows(int) override {}
    std::string text_;

private:
    ISysShell* m_previous;
};

class RecordingCompileWindow : public ICompileWindow {
public:
    explicit RecordingCompileWindow(std::string* text) : m_text(text) {}
    void AppendText(const char* text) override { *m_text += text; }

private:
    std::string* m_text;
};

class DocRoutes : public ::testing::Test {
protected:
    void SetUp() override { sysPluginImporterList.AddItem(&importer); }
    void TearDown() override
    {
        sysPluginImporterList.RemoveItem(&importer);
        sysPendingImporter = nullptr;
        sysPendingExporter = nullptr;
    }
    std::string Path(const char* name) { return guard.folder.Native(name); }
    // A saved native map with one box.
    std::string SavedMap(const char* name)
    {
        std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
        AddBox(doc.get(), vec3(0, 0, 0), vec3(16, 16, 16), false);
        EXPECT_TRUE(doc->OnSaveDocument(Path(name).c_str()));
        return Path(name);
    }
    // A save of a map of n boxes through path, killed at step.
    void SaveKilled(ReplaceStep step, const std::string& path, int n)
    {
        std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
        for (int i = 0; i < n; ++i)
            AddBox(doc.get(), vec3(float(i * 32), 0.5f, 0), vec3(float(i * 32 + 16), 16.5f, 16), false);
        ASSERT_TRUE(SaveKilledAt(step, [&] { doc->OnSaveDocument(path.c_str()); }));
    }
    // What the console says of the leftovers of path as an open of it
    // names them; counts the objects of the file in *objects (-1: it does
    // not open).
    std::string OpenSays(const std::string& path, int* objects = nullptr)
    {
        ConsoleLines console;
        COrvexDoc doc;
        const bool opened = doc.OnOpenDocument(path.c_str());
        if (objects)
            *objects = opened ? Count(&doc) : -1;
        return console.text_;
    }
    int Objects(const std::string& path)
    {
        int n = -1;
        OpenSays(path, &n);
        return n;
    }
    // The copies a save of name left in folder.
    std::vector<std::string> CopiesIn(const char* folder, const char* stem)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Path(folder)))
            if (entry.path().filename().string().starts_with(std::string(stem) + " (saved copy "))
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    static size_t Occurrences(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static int Count(COrvexDoc* doc)
    {
        int n = 0;
        for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            ++n;
        return n;
    }

    DocGameGuard guard;
    ScriptedPrompts prompts;
    RouteDialogs dialogs;
    RouteImporter importer;
};
}  // namespace

TEST(DocNativeTitle, TheFileNameTakesTheNativeExtension)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"level.map", "level.ovx"},
        {"/maps/level.OVX", "level.ovx"},
        {"C:\\maps\\dm1.map", "dm1.ovx"},
        {"/home/me/maps.old/dm1.map", "dm1.ovx"},
        {"/home/me/maps.old/noext", "noext.ovx"},
        {"C:\\a.b\\c/d.e.map", "d.e.ovx"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(COrvexDoc::NativeTitleOf(c.path).c_str(), c.title) << c.path;
}

TEST_F(DocRoutes, TheNativeRouteIgnoresTheExtensionsCase)
{
    for (const char* name : {"level.ovx", "LEVEL.OVX"}) {
        SCOPED_TRACE(name);
        const std::string path = SavedMap(name);
        COrvexDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(Count(&doc), 1);
        EXPECT_TRUE(doc.IsSetUp());
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(doc.GetNativeTitle().IsEmpty());
        EXPECT_EQ(dialogs.chooserShown, 0);
        EXPECT_TRUE(importer.paths.empty());
    }
}

TEST_F(DocRoutes, AForeignFileIsImportedWithTheChosenGamesImporter)
{
    guard.folder.Write("level.map", "text\n");
    dialogs.choices = {"DocGame"};
    COrvexDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("level.map").c_str()));
    ASSERT_EQ(importer.paths.size(), 1u);
    EXPECT_EQ(importer.paths[0], Path("level.map"));
    EXPECT_EQ(Count(&doc), 1);
    EXPECT_STREQ(doc.GetNativeTitle().c_str(), "level.ovx");
    EXPECT_EQ(ReadAll(Path("level.map")), "text\n");

    // File > Import: the pending importer, no chooser; the slot is cleared.
    guard.folder.Write("dm1.dmap", "x\n");
    sysPendingImporter = &importer;
    COrvexDoc imported;
    ASSERT_TRUE(imported.OnOpenDocument(Path("dm1.dmap").c_str()));
    EXPECT_EQ(sysPendingImporter, nullptr);
    EXPECT_EQ(dialogs.chooserShown, 1);
    EXPECT_STREQ(imported.GetNativeTitle().c_str(), "dm1.ovx");
}

TEST_F(DocRoutes, AFailedImportSaysSoAndOpensNothing)
{
    guard.folder.Write("bad.map", "x\n");
    importer.ok = false;
    dialogs.choices = {"DocGame"};
    prompts.ExpectBox(IDOK);
    COrvexDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Path("bad.map").c_str()));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Error|Failed to import " + Path("bad.map") + "\n");
    EXPECT_FALSE(doc.IsSetUp());
}

TEST_F(DocRoutes, AGameWithoutAnImporterOffersTheChooserAgain)
{
    sysPluginImporterList.RemoveItem(&importer);
    guard.folder.Write("level.map", "x\n");
    const std::string box =
        "Error|Orvex could not find an importer that supports DocGame! Would you like to choose another game?";
    {
        // No: the open fails at once.
        dialogs.choices = {"DocGame"};
        prompts.ExpectBox(IDNO);
        COrvexDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(Path("level.map").c_str()));
        EXPECT_EQ(dialogs.chooserShown, 1);
    }
    {
        // Yes: the chooser again; cancelling it fails the open.
        dialogs.choices = {"DocGame", ""};
        prompts.ExpectBox(IDYES);
        COrvexDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(Path("level.map").c_str()));
        EXPECT_EQ(dialogs.chooserShown, 3);
    }
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_EQ(prompts.Shown()[0], box);
    EXPECT_TRUE(prompts.AllUsed());
    sysPluginImporterList.AddItem(&importer);
}

TEST_F(DocRoutes, AReadOnlyMapFailsTheSaveAndStaysUntouched)
{
    const std::string path = SavedMap("locked.ovx");
    const std::string before = ReadAll(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    AddBox(doc.get(), vec3(0, 0, 0), vec3(32, 32, 32), false);
    doc->SetPathName(path.c_str());
    doc->SetTitle("locked.ovx");
    doc->SetModifiedFlag(true);
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Error|Map is read only!");
    EXPECT_TRUE(doc->IsModified()) << "closing must still ask to save";
    EXPECT_STREQ(doc->GetPathName().c_str(), path.c_str());
    EXPECT_EQ(ReadAll(path), before);
    ::chmod(path.c_str(), 0644);
}

TEST_F(DocRoutes, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    const std::string path = SavedMap("kept.ovx");
    const std::string before = ReadAll(path);
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    doc->SetModifiedFlag(true);
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(doc->OnSaveDocument(Path("no/such/folder/kept.ovx").c_str()));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(DocRoutes, ExportRoutes)
{
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    std::string compileText;
    doc->SetCompileWindow(std::make_unique<RecordingCompileWindow>(&compileText));
    doc->SetModifiedFlag(true);
    RouteExporter exporter;

    // A successful export writes through the exporter and returns true; the
    // native map is still unsaved.
    EXPECT_TRUE(doc->ExportThrough(&exporter, Path("out.dmap").c_str()));
    EXPECT_EQ(ReadAll(Path("out.dmap")), "exported\n");
    EXPECT_EQ(sysPendingExporter, nullptr);
    EXPECT_TRUE(doc->IsModified());

    // A failing export reports failure.
    exporter.ok = false;
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(doc->ExportThrough(&exporter, Path("fail.dmap").c_str()));
    EXPECT_EQ(prompts.Shown().back(), "Error|Failed to export " + Path("fail.dmap") + "\n");
    EXPECT_EQ(sysPendingExporter, nullptr);

    // A read-only target is left as it was and the compile window hears why.
    exporter.ok = true;
    guard.folder.Write("locked.dmap", "old\n");
    ASSERT_EQ(::chmod(Path("locked.dmap").c_str(), 0444), 0);
    prompts.ExpectBox(IDOK);
    const size_t calls = exporter.paths.size();
    EXPECT_FALSE(doc->ExportThrough(&exporter, Path("locked.dmap").c_str()));
    const std::string text = "Export file: '" + Path("locked.dmap") + "' is read only!\n";
    EXPECT_EQ(prompts.Shown().back(), "Error|" + text);
    EXPECT_EQ(compileText, text);
    EXPECT_EQ(exporter.paths.size(), calls);
    EXPECT_EQ(ReadAll(Path("locked.dmap")), "old\n");
    ::chmod(Path("locked.dmap").c_str(), 0644);

    // Without a pending exporter ExportMapFile is a native save, and says so.
    EXPECT_TRUE(doc->ExportMapFile(CString(Path("plain.ovx").c_str())));
    EXPECT_EQ(ReadAll(Path("plain.ovx")).substr(0, 4), std::string("mxvo"));
}

// Map text exported back over the file it was imported from: the export
// is this document's own writing, and only another program's change asks.
// The first export over the file the document was imported from asks, as
// that file holds what the document does not; the file it wrote is its own.
TEST_F(DocRoutes, AnExportOverTheImportedFileAsksOnceAndAgainOnlyAfterAnotherProgramChangedIt)
{
    guard.folder.Write("dm1.dmap", "the imported text\n");
    sysPendingImporter = &importer;
    COrvexDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("dm1.dmap").c_str()));
    RouteExporter exporter;
    prompts.ExpectBox(IDCANCEL);
    EXPECT_FALSE(doc.ExportThrough(&exporter, Path("dm1.dmap").c_str()));
    EXPECT_EQ(ReadAll(Path("dm1.dmap")), "the imported text\n");
    EXPECT_TRUE(exporter.paths.empty());
    prompts.ExpectBox(IDOK);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.ExportThrough(&exporter, Path("dm1.dmap").c_str())) << i;
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_EQ(prompts.Shown()[1], "Export|" + Path("dm1.dmap") +
                                      " is the map this document was imported from. The export writes the map as the "
                                      "editor holds it in its place: what the editor does not keep of that file "
                                      "(comments, patches, brushes it could not read) is lost.\n\nReplace it?");
    guard.folder.Write("dm1.dmap", "another program's longer text\n");
    prompts.ExpectBox(IDNO);
    EXPECT_FALSE(doc.ExportThrough(&exporter, Path("dm1.dmap").c_str()));
    ASSERT_EQ(prompts.Shown().size(), 3u);
    EXPECT_EQ(prompts.Shown()[2], "Save|" + Path("dm1.dmap") +
                                      " has changed on disk since this map was opened or last saved (by another "
                                      "program or another editor).\nReplace it with this map?");
    EXPECT_EQ(ReadAll(Path("dm1.dmap")), "another program's longer text\n");
    EXPECT_EQ(exporter.paths.size(), 3u);
}

// Another program's change of the same size within the same second is a
// change all the same: only the nanoseconds of its time tell it, and the
// save asks before it replaces it.
TEST_F(DocRoutes, ASameSizeChangeWithinTheSameSecondIsAChangeOnDisk)
{
    const std::string path = SavedMap("level.ovx");
    COrvexDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    struct stat read;
    ASSERT_EQ(::stat(path.c_str(), &read), 0);
    std::string theirs = ReadAll(path);
    theirs.back() ^= 1;
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(theirs.data(), std::streamsize(theirs.size()));
    }
    timespec times[2] = {read.st_atim, read.st_mtim};
    times[1].tv_nsec = read.st_mtim.tv_nsec == 0 ? 1 : read.st_mtim.tv_nsec - 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat changed;
    ASSERT_EQ(::stat(path.c_str(), &changed), 0);
    ASSERT_EQ(changed.st_ino, read.st_ino);
    ASSERT_EQ(changed.st_size, read.st_size);
    ASSERT_EQ(changed.st_mtim.tv_sec, read.st_mtim.tv_sec);
    ASSERT_NE(changed.st_mtim.tv_nsec, read.st_mtim.tv_nsec);

    doc.SetModifiedFlag(true);
    prompts.ExpectBox(IDNO);
    EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Save|" + path +
                                      " has changed on disk since this map was opened or last saved (by another "
                                      "program or another editor).\nReplace it with this map?");
    EXPECT_EQ(ReadAll(path), theirs);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocRoutes, FileExportAsksForANameAfterTheTitle)
{
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    doc->SetTitle("level.ovx");
    RouteExporter exporter;
    doc->OnFileExportmap(&exporter);  // cancelled
    EXPECT_EQ(dialogs.title, "Export As Doc Map");
    EXPECT_EQ(dialogs.filter, "Doc Map Files (*.dmap)|*.dmap|All Files (*.*)|*.*||");
    EXPECT_EQ(dialogs.proposed, "level.dmap");
    EXPECT_TRUE(exporter.paths.empty());
    EXPECT_EQ(sysPendingExporter, nullptr);

    dialogs.answer = Path("level.dmap");
    doc->OnFileExportmap(&exporter);
    ASSERT_EQ(exporter.paths.size(), 1u);
    EXPECT_EQ(exporter.paths[0], Path("level.dmap"));
    EXPECT_EQ(sysPendingExporter, nullptr);
}

// File > Export over a file asks one question, the editor's: the file
// dialog is told not to ask, and the editor asks its own question about what
// the file would lose, or else the plain one; over no file it asks nothing.
TEST_F(DocRoutes, FileExportOverAFileAsksOneQuestionTheEditors)
{
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    doc->SetTitle("level.ovx");
    RouteExporter exporter;
    dialogs.answer = Path("level.dmap");
    doc->OnFileExportmap(&exporter);
    EXPECT_FALSE(dialogs.confirmOverwrite);
    ASSERT_EQ(exporter.paths.size(), 1u);
    EXPECT_TRUE(prompts.Shown().empty()) << "no file there: nothing to ask";

    const std::string plain = "Export|" + Path("level.dmap") + " is already there.\n\nReplace it?";
    const std::string losing = "Export|" + Path("level.dmap") +
                               " is already there. The export writes the map as the editor holds it in its place. "
                               "It holds 2 patches.\n\nReplace it?";
    const struct {
        const char* what;
        const char* loses;
        int answer;
        const std::string& asked;
    } cases[] = {
        {"plain, replaced", "", IDOK, plain},
        {"plain, kept", "", IDCANCEL, plain},
        {"losing, replaced", "It holds 2 patches.", IDOK, losing},
        {"losing, kept", "It holds 2 patches.", IDCANCEL, losing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        guard.folder.Write("level.dmap", "another map\n");
        exporter.loses = c.loses;
        exporter.paths.clear();
        const size_t before = prompts.Shown().size();
        prompts.ExpectBox(c.answer);
        doc->OnFileExportmap(&exporter);
        EXPECT_FALSE(dialogs.confirmOverwrite);
        ASSERT_EQ(prompts.Shown().size(), before + 1) << "one question";
        EXPECT_EQ(prompts.Shown().back(), c.asked);
        EXPECT_EQ(exporter.paths.size(), c.answer == IDOK ? 1u : 0u);
        EXPECT_EQ(ReadAll(Path("level.dmap")), c.answer == IDOK ? "exported\n" : "another map\n");
    }
    EXPECT_TRUE(prompts.AllUsed());
}

// The native save writes only native files: a Save As name with another
// extension becomes the native file of that name, asking before it replaces
// a file the dialog did not ask about; a native save to any other name is
// refused and writes nothing.
TEST_F(DocRoutes, TheNativeSaveWritesOnlyNativeFiles)
{
    guard.folder.Write("taken.ovx", "taken");
    struct Case {
        const char* typed;
        const char* native;  // nullptr: refused
        int answer;          // the box's answer, 0: no box
    };
    const Case cases[] = {
        {"level.map", "level.ovx", 0},
        {"level", "level.ovx", 0},
        {"level.OVX", "level.OVX", 0},
        {"dm1.v2.map", "dm1.v2.ovx", 0},
        {".hidden", ".hidden.ovx", 0},
        {"taken.map", "taken.ovx", IDYES},
        {"taken.map", nullptr, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CString path = Path(c.typed).c_str();
        if (c.answer)
            prompts.ExpectBox(c.answer);
        const size_t shown = prompts.Shown().size();
        EXPECT_EQ(COrvexDoc::NativeSavePath(&path), c.native != nullptr);
        EXPECT_EQ(prompts.Shown().size(), shown + (c.answer ? 1u : 0u));
        EXPECT_EQ(std::string(path.c_str()), Path(c.native ? c.native : c.typed));
    }
    EXPECT_TRUE(prompts.AllUsed());

    // The document's save itself refuses map text, over an old map too.
    guard.folder.Write("old.map", "// the old map\n");
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    doc->SetModifiedFlag(true);
    for (const char* name : {"old.map", "new.map", "noextension"}) {
        SCOPED_TRACE(name);
        prompts.ExpectBox(IDOK);
        EXPECT_FALSE(doc->OnSaveDocument(Path(name).c_str()));
        ASSERT_FALSE(prompts.Shown().empty());
        EXPECT_NE(prompts.Shown().back().find(".ovx"), std::string::npos) << prompts.Shown().back();
        EXPECT_TRUE(doc->IsModified());
    }
    EXPECT_EQ(ReadAll(Path("old.map")), "// the old map\n");
    EXPECT_FALSE(std::filesystem::exists(Path("new.map")));
    EXPECT_FALSE(std::filesystem::exists(Path("noextension")));
}

// A save of a map, killed at each of its steps, and an open of it by any of
// its names: the map then opens whole, old or new, and the console names the
// copy that holds the newest map whole, which opens; only a temporary that
// is truly incomplete is called one that can be deleted.
TEST_F(DocRoutes, ASaveKilledAtAnyStepLeavesAWholeMapTheConsoleNamesByEveryName)
{
    const ReplaceStep steps[] = {ReplaceStep::TempCreated,  ReplaceStep::TempHalfWritten,
                                 ReplaceStep::TempWritten,  ReplaceStep::CopyNamed,
                                 ReplaceStep::InPlaceHalfWritten, ReplaceStep::InPlaceWritten};
    struct Names {
        const char* what;
        const char* through;  // the name the save goes through
        const char* second;   // another name of the map; null: it has one
    };
    const Names layouts[] = {
        {"one name", "maps/level.ovx", nullptr},
        {"saved and opened by one of two names", "maps/level.ovx", "backup/level.ovx"},
        {"saved through a name in another folder", "backup/backup.ovx", "backup/backup.ovx"},
        {"saved through another name in its folder", "maps/backup.ovx", "maps/backup.ovx"},
    };
    for (const Names& names : layouts) {
        SCOPED_TRACE(names.what);
        for (ReplaceStep step : steps) {
            const bool severalNames = names.second != nullptr;
            if (!severalNames && step > ReplaceStep::TempWritten)
                continue;  // a file with one name is renamed over, and no more
            SCOPED_TRACE(ReplaceStepName(step));
            std::filesystem::remove_all(Path("maps"));
            std::filesystem::remove_all(Path("backup"));
            std::filesystem::create_directories(Path("maps"));
            std::filesystem::create_directories(Path("backup"));
            const std::string opened = SavedMap("maps/level.ovx");
            const std::string through = Path(names.through);
            if (severalNames) {
                ASSERT_EQ(0, ::link(opened.c_str(), Path(names.second).c_str()));
            }
            std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
            for (int i = 0; i < 40; ++i)
                AddBox(doc.get(), vec3(float(i * 32), 0, 0), vec3(float(i * 32 + 16), 16, 16), false);
            ASSERT_TRUE(SaveKilledAt(step, [&] { doc->OnSaveDocument(through.c_str()); }));

            ConsoleLines console;
            COrvexDoc reopened;
            const bool broken = step == ReplaceStep::InPlaceHalfWritten;
            if (broken)
                prompts.ExpectBox(IDOK);  // the map is damaged
            EXPECT_EQ(reopened.OnOpenDocument(opened.c_str()), !broken);
            if (!broken) {
                EXPECT_EQ(Count(&reopened), step == ReplaceStep::InPlaceWritten ? 40 : 1);
            }
            EXPECT_TRUE(prompts.AllUsed());
            const std::vector<SaveLeftover> left = OS_FindSaveLeftovers(opened.c_str());
            ASSERT_EQ(left.size(), 1u);
            // From the moment the new map is whole on the disk, it is named.
            EXPECT_EQ(left[0].complete, step >= ReplaceStep::TempWritten);
            EXPECT_NE(console.text_.find(left[0].path), std::string::npos) << console.text_;
            if (left[0].complete) {
                const std::string save = through == opened ? "A save of " + opened
                                                           : "A save of " + opened + " through its other name " + through;
                EXPECT_NE(console.text_.find(save + " was stopped before it finished; the newest complete map, the "
                                                    "one it was writing, is in " + left[0].path + "."),
                          std::string::npos)
                    << console.text_;
                EXPECT_EQ(console.text_.find("can be deleted"), std::string::npos) << console.text_;
                EXPECT_TRUE(left[0].path.ends_with(").ovx")) << left[0].path;
                COrvexDoc copy;
                ASSERT_TRUE(copy.OnOpenDocument(left[0].path.c_str()));
                EXPECT_EQ(Count(&copy), 40);
            } else {
                EXPECT_NE(console.text_.find(left[0].path + " is left beside " + through + " by a save that was "
                                             "stopped before its new content was complete; no file was changed by "
                                             "that save, and it can be deleted."),
                          std::string::npos)
                    << console.text_;
            }
        }
    }
}

// Two saves of one map stopped when their new maps were whole, through one
// name or through two names of the file in either order: only the later is
// the newest complete map, and the earlier is an older complete copy. A
// save that then ends well makes both older, said by the next open; after
// that the records are over, and a copy beside the name is one whose age
// cannot be told.
TEST_F(DocRoutes, OfTwoStoppedSavesOnlyTheLaterIsTheNewestAndAGoodSaveMakesBothOlder)
{
    struct Layout {
        const char* what;
        const char* first;   // the earlier save goes through this name
        const char* second;  // the later one through this
        bool linked;         // backup/backup.ovx is a second name of the map
    };
    const Layout layouts[] = {
        {"one name", "maps/level.ovx", "maps/level.ovx", false},
        {"two names, its own first", "maps/level.ovx", "backup/backup.ovx", true},
        {"two names, the other first", "backup/backup.ovx", "maps/level.ovx", true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        std::filesystem::remove_all(Path("maps"));
        std::filesystem::remove_all(Path("backup"));
        std::filesystem::create_directories(Path("backup"));
        std::filesystem::create_directories(Path("maps"));
        const std::string path = SavedMap("maps/level.ovx");
        if (l.linked) {
            ASSERT_EQ(0, ::link(path.c_str(), Path("backup/backup.ovx").c_str()));
        }
        SaveKilled(ReplaceStep::TempWritten, Path(l.first), 10);
        SaveKilled(ReplaceStep::TempWritten, Path(l.second), 20);

        const std::string said = OpenSays(path);
        std::vector<std::string> copies = CopiesIn("maps", "level");
        for (const std::string& c : CopiesIn("backup", "backup"))
            copies.push_back(c);
        ASSERT_EQ(copies.size(), 2u) << said;
        if (Objects(copies[0]) == 10)
            std::swap(copies[0], copies[1]);
        const std::string& newer = copies[0];
        const std::string& older = copies[1];
        ASSERT_EQ(Objects(newer), 20);
        ASSERT_EQ(Objects(older), 10);
        EXPECT_EQ(Occurrences(said, "the newest complete map"), 1u) << said;
        const size_t newest = said.find("the newest complete map, the one it was writing, is in " + newer + ".");
        const size_t old = said.find(older + " is an older complete copy of the map, from a save of ");
        EXPECT_NE(newest, std::string::npos) << said;
        EXPECT_NE(old, std::string::npos) << said;
        EXPECT_LT(newest, old) << "the newest comes first: " << said;

        // A good save of the map: both copies are older than the file.
        std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
        AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), false);
        ASSERT_TRUE(doc->OnSaveDocument(Path(l.second).c_str()));
        const std::string after = OpenSays(path);
        EXPECT_EQ(after.find("newest"), std::string::npos) << after;
        for (const std::string& c : copies)
            EXPECT_NE(after.find(c + " is an older complete copy of the map"), std::string::npos) << after;
        // Said once: the records are over, the copies stay.
        const std::string later = OpenSays(path);
        EXPECT_EQ(later.find("older complete copy"), std::string::npos) << later;
        EXPECT_EQ(later.find("newest"), std::string::npos) << later;
        for (const std::string& c : CopiesIn("maps", "level"))
            EXPECT_NE(later.find(c + " has the name of a copy a stopped save of " + path + " left, but no record of "
                                     "a save tells when it was written"),
                      std::string::npos)
                << later;
        for (const std::string& c : copies)
            EXPECT_TRUE(std::filesystem::exists(c)) << c;
    }
}

// A whole temporary that cannot take a copy's name stays hidden, ending in
// ".saving", which an open reads as map text: the user is told to copy it
// to a name ending in ".ovx" and open that.
// A stopped first save of another file in the folder is that file's: an
// open of this one names it as the other file's newest map, never as the
// answer to this open.
TEST_F(DocRoutes, AnotherFilesStoppedSaveIsNamedAsThatFilesNeverAsThisOpensAnswer)
{
    const std::string a = SavedMap("a.ovx");
    const std::string b = Path("b.ovx");
    SaveKilled(ReplaceStep::TempWritten, b, 2);
    ASSERT_FALSE(std::filesystem::exists(b));
    const std::string said = OpenSays(a);
    const std::vector<std::string> copies = CopiesIn("", "b");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(said.find("A save of another file, " + b + ", was stopped before it finished; the newest complete map "
                        "of that file, the one its save was writing, is in " + copies[0]),
              std::string::npos)
        << said;
    EXPECT_EQ(Occurrences(said, "the newest complete map, the one it was writing"), 0u) << said;
    EXPECT_EQ(Objects(copies[0]), 2);
}

TEST_F(DocRoutes, AWholeMapThatCannotTakeACopysNameIsToBeCopiedToAnOvxName)
{
    std::filesystem::create_directories(Path("maps"));
    const std::string path = SavedMap("maps/level.ovx");
    SaveKilled(ReplaceStep::TempWritten, path, 40);
    // Every name the copy could take is someone else's.
    guard.folder.Write("maps/level (saved copy aaaaaa).ovx", "a user's file");
    OS_SetReplaceFileSeam(nullptr, [] { return std::string("aaaaaa"); });
    const std::string said = OpenSays(path);
    OS_SetReplaceFileSeam(nullptr, nullptr);
    std::string hidden;
    for (const auto& entry : std::filesystem::directory_iterator(Path("maps")))
        if (entry.path().filename().string().ends_with(".saving"))
            hidden = entry.path().string();
    ASSERT_FALSE(hidden.empty());
    EXPECT_NE(said.find("the newest complete map, the one it was writing, is in " + hidden +
                        ", a hidden file that could not be given a visible name. Copy it to a name ending in .ovx "
                        "and open that to check it, and save it under the name you want."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(hidden + ". Open that file"), std::string::npos) << said;
    std::filesystem::copy_file(hidden, Path("maps/rescued.ovx"));
    EXPECT_EQ(Objects(Path("maps/rescued.ovx")), 40);
}

// Beside a map, a temporary and a copy that no record describes, as
// another user or a hand leaves them: neither is called one that can be
// deleted, nor the newest map.
TEST_F(DocRoutes, WhatNoRecordDescribesIsNeverCalledDeletableOrNewest)
{
    std::filesystem::create_directories(Path("maps"));
    const std::string path = SavedMap("maps/level.ovx");
    const std::string whole = ReadAll(path);
    guard.folder.Write("maps/.orvex-abc123.saving", whole);
    guard.folder.Write("maps/level (saved copy abc123).ovx", whole);
    const std::string said = OpenSays(path);
    EXPECT_NE(said.find(Path("maps/.orvex-abc123.saving") + " is left beside " + path +
                        " by a save that was stopped; whether it holds the whole map that save was writing cannot "
                        "be told. To look at it, give it a name ending in .ovx and open it."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(Path("maps/level (saved copy abc123).ovx") + " has the name of a copy a stopped save of " +
                        path + " left, but no record of a save tells when it was written, so whether it is newer "
                        "or older than the file cannot be told."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("can be deleted"), std::string::npos) << said;
    EXPECT_EQ(said.find("newest"), std::string::npos) << said;
}

// Where the records of saves cannot be kept (their folder is a file, or no
// folder is named), a save goes on and is whole, and the console says once
// what a stopped save then costs.
TEST_F(DocRoutes, ASaveWithoutItsRecordIsWholeAndTheConsoleSaysSoOnce)
{
    guard.folder.Write("state/orvex/saves", "a file where the records' folder would be");
    struct Case {
        const char* what;
        const char* state;  // XDG_STATE_HOME; null: neither it nor HOME is set
    };
    const Case cases[] = {
        {"the records' folder is a file", "state"},
        {"no folder is named", nullptr},
    };
    enum { kDone = 0, kNotSaved = 10, kNotWhole, kNotSaidOnce };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Path("maps"));
        std::filesystem::create_directories(Path("maps"));
        const std::string state = c.state ? Path(c.state) : std::string();
        std::string said;
        // A session of its own: the line is said once a session, whatever
        // the tests before this one said.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            OS_ForgetSaveNoticesSaid();
            if (c.state) {
                ::setenv("XDG_STATE_HOME", state.c_str(), 1);
            } else {
                ::unsetenv("XDG_STATE_HOME");
                ::unsetenv("HOME");
            }
            ConsoleLines console;
            std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
            for (int i = 0; i < 5; ++i)
                AddBox(doc.get(), vec3(float(i * 32), 0, 0), vec3(float(i * 32 + 16), 16, 16), false);
            for (const char* name : {"maps/level.ovx", "maps/level.ovx", "maps/other.ovx"})
                if (!doc->OnSaveDocument(Path(name).c_str()))
                    ::_exit(kNotSaved);
            const std::string line = "The records of saves cannot be kept: ";
            const bool once = Occurrences(console.text_, line) == 1 &&
                              console.text_.find("Saves go on, but a save that is stopped before it finishes (a "
                                                 "crash, a kill) of a file with several names will be found only by "
                                                 "an open of the name it was saved through") != std::string::npos;
            std::ofstream(Path("said.txt")) << console.text_;
            if (Objects(Path("maps/level.ovx")) != 5 || Objects(Path("maps/other.ovx")) != 5)
                ::_exit(kNotWhole);
            ::_exit(once ? kDone : kNotSaidOnce);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), int(kDone)) << ReadAll(Path("said.txt"));
    }
}

// What an import cannot hold (Quake 3 patches, brush-primitive brushes) is
// said in a box when the map is opened, and File > Export asks one question,
// naming what would be lost, before it writes over the map the document came
// from or over any map text holding such blocks; Cancel leaves the file as
// it was, byte for byte. A func_group left with none of its brushes makes no
// group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/SysGlobals.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// The file dialog answers with the path the test chose and notes the name
// it was offered.
class ExportDialogs : public IDocDialogs {
public:
    void HideCheckMap() override {}
    void ResetCheckMap() override {}
    void ClearTrackAnimation() override {}
    bool ChooseGameType(const char*, const char*, CString*) override { return false; }
    void BuildPluginMenus(COrvexDoc*) override {}
    bool AskFileName(const FileRequest& request, CString* path) override
    {
        proposed = request.proposedName;
        *path = answer.c_str();
        return true;
    }
    std::string answer, proposed;
};

struct DialogsGuard {
    explicit DialogsGuard(IDocDialogs* dialogs) : previous(sysDocDialogs) { sysDocDialogs = dialogs; }
    ~DialogsGuard() { sysDocDialogs = previous; }
    IDocDialogs* previous;
};

const char* const kPatch =
    "{\npatchDef2\n{\nbase_wall/metal\n( 3 3 0 0 0 )\n(\n( ( 0 0 0 0 0 ) ( 0 64 0 0 1 ) ( 0 128 0 0 2 ) )\n"
    "( ( 64 0 0 1 0 ) ( 64 64 0 1 1 ) ( 64 128 0 1 2 ) )\n( ( 128 0 0 2 0 ) ( 128 64 0 2 1 ) ( 128 128 0 2 2 ) )\n"
    ")\n}\n}\n";

std::string BrushPrimitive(int x)
{
    const std::string at = std::to_string(x);
    std::string text = "{\nbrushDef\n{\n";
    for (const char* plane : {"( 1 0 0 64 )", "( -1 0 0 0 )", "( 0 1 0 64 )", "( 0 -1 0 0 )", "( 0 0 1 64 )",
                              "( 0 0 -1 0 )"})
        text += std::string(plane) + " ( ( 0.0078125 0 " + at + ".5 ) ( 0 0.0078125 0.25 ) ) base_wall/metal 0 0 0\n";
    return text + "}\n}\n";
}

struct ImportedMap {
    ImportedMap() : fixture(2) {}
    // The document as File > Open makes it of a map file.
    bool Open(const std::string& path)
    {
        doc = fixture.NewDoc();
        sysPendingImporter = &format;
        const bool opened = doc && doc->OnOpenDocument(path.c_str());
        sysPendingImporter = nullptr;
        // Named as the main frame names an imported document.
        if (opened) {
            doc->SetPathName(path.c_str(), false);
            doc->UpdateTitle();
        }
        return opened;
    }
    int Groups()
    {
        int n = 0;
        for (CObjectGroup* g = doc->GetObjectGroupList()->head; g; g = static_cast<CObjectGroup*>(g->next))
            ++n;
        return n;
    }
    QuakeDocFixture fixture;
    CQuake3Map format;
    std::unique_ptr<COrvexDoc> doc;
};

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
}  // namespace

TEST(QuakeImportLoss, TheBoxAtImportTheQuestionAtExportAndCancelLeavesTheFileAsItWas)
{
    const int lo[3] = {0, 0, 0}, hi[3] = {64, 64, 64}, lo2[3] = {256, 0, 0}, hi2[3] = {320, 64, 64};
    ImportedMap map;
    fixtures::ConsoleRecorder console;
    const std::string source =
        "{\n\"classname\" \"worldspawn\"\n" + BoxBrushText(2, lo, hi) + kPatch + kPatch + BrushPrimitive(1) +
        "}\n"
        // A group of patches only, and one with a brush beside its patch.
        "{\n\"classname\" \"func_group\"\n" + kPatch + "}\n" +
        "{\n\"classname\" \"func_group\"\n" + BoxBrushText(2, lo2, hi2) + kPatch + "}\n";
    const std::string path = map.fixture.WriteFile("maps/level.map", source);
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    ASSERT_TRUE(map.Open(path));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Import|" + path + " holds 4 patches and 1 brush-primitive brush, which the editor "
                                  "cannot hold: they were left out. An export or a compile over that file loses them.");
    EXPECT_EQ(map.Groups(), 1);
    EXPECT_EQ(BrushesOf(map.doc.get()).size(), 2u);

    // File > Export offers the map's own name; over it the one question
    // names what goes, and Cancel writes nothing.
    ExportDialogs dialogs;
    DialogsGuard installed(&dialogs);
    dialogs.answer = path;
    prompts.ExpectBox(IDCANCEL);
    map.doc->OnFileExportmap(&map.format);
    EXPECT_EQ(dialogs.proposed, "level.map");
    ASSERT_EQ(prompts.Shown().size(), 2u);
    const std::string question = prompts.Shown()[1];
    EXPECT_EQ(question.rfind("Export|" + path + " is the map this document was imported from.", 0), 0u) << question;
    EXPECT_TRUE(Has(question, "It holds 4 patches and 1 brush-primitive brush, which the editor cannot hold: the "
                              "export loses them.\n\nReplace it?"))
        << question;
    EXPECT_EQ(QuakeDocFixture::ReadFile(path), source);
    EXPECT_TRUE(prompts.AllUsed());

    // Another map text with a patch is asked about too; one the document
    // did not come from and that holds nothing it cannot hold gets the plain
    // question the file dialog no longer asks.
    const std::string other = map.fixture.WriteFile("maps/other.map", "{\n\"classname\" \"worldspawn\"\n" +
                                                                          std::string(kPatch) + "}\n");
    const std::string otherText = QuakeDocFixture::ReadFile(other);
    dialogs.answer = other;
    prompts.ExpectBox(IDCANCEL);
    map.doc->OnFileExportmap(&map.format);
    ASSERT_EQ(prompts.Shown().size(), 3u);
    EXPECT_EQ(prompts.Shown()[2], "Export|" + other + " is already there. The export writes the map as the editor "
                                  "holds it in its place. It holds 1 patch, which the editor cannot hold: the export "
                                  "loses it.\n\nReplace it?");
    EXPECT_EQ(QuakeDocFixture::ReadFile(other), otherText);
    const std::string plain = map.fixture.WriteFile("maps/plain.map", "{\n\"classname\" \"worldspawn\"\n}\n");
    dialogs.answer = plain;
    prompts.ExpectBox(IDOK);
    map.doc->OnFileExportmap(&map.format);
    ASSERT_EQ(prompts.Shown().size(), 4u);
    EXPECT_EQ(prompts.Shown()[3], "Export|" + plain + " is already there.\n\nReplace it?");
    EXPECT_TRUE(Has(QuakeDocFixture::ReadFile(plain), "( "));

    // OK replaces the map; the file it wrote is its own and is asked about
    // again only as any file there is.
    dialogs.answer = path;
    prompts.ExpectBox(IDOK);
    map.doc->OnFileExportmap(&map.format);
    EXPECT_EQ(prompts.Shown().size(), 5u);
    const std::string written = QuakeDocFixture::ReadFile(path);
    EXPECT_FALSE(Has(written, "patchDef2")) << written;
    EXPECT_TRUE(Has(written, "( "));
    prompts.ExpectBox(IDOK);
    map.doc->OnFileExportmap(&map.format);
    ASSERT_EQ(prompts.Shown().size(), 6u);
    EXPECT_EQ(prompts.Shown()[5], "Export|" + path + " is already there.\n\nReplace it?");
    EXPECT_TRUE(prompts.AllUsed());
}

// A map of brush-primitive brushes only imports empty, says so, and leaves
// no group of its func_group behind.
TEST(QuakeImportLoss, AMapOfBrushPrimitivesOnlySaysSoAndLeavesNoEmptyGroup)
{
    ImportedMap map;
    fixtures::ConsoleRecorder console;
    const std::string path = map.fixture.WriteFile(
        "maps/primitives.map", "{\n\"classname\" \"worldspawn\"\n" + BrushPrimitive(1) + BrushPrimitive(2) + "}\n" +
                                   "{\n\"classname\" \"func_group\"\n" + BrushPrimitive(3) + "}\n");
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    ASSERT_TRUE(map.Open(path));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_TRUE(Has(prompts.Shown()[0], " holds 3 brush-primitive brushes, which the editor cannot hold"))
        << prompts.Shown()[0];
    EXPECT_EQ(map.Groups(), 0);
    EXPECT_TRUE(BrushesOf(map.doc.get()).empty());
}

// An export over map text that holds brush-primitive brushes and no patch
// asks as one over patches does, naming them; Cancel writes nothing.
TEST(QuakeImportLoss, AnExportOverBrushPrimitivesAndNoPatchAsksNamingThem)
{
    const int lo[3] = {0, 0, 0}, hi[3] = {64, 64, 64};
    const std::string brushDef3 = "{\nbrushDef3\n{\n( 0 0 1 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) "
                                  "\"textures/base_wall/metal\" 0 0 0\n}\n}\n";
    struct Case {
        const char* what;
        std::string text;
        const char* named;
    } cases[] = {
        {"one in the world", "{\n\"classname\" \"worldspawn\"\n" + BoxBrushText(2, lo, hi) + BrushPrimitive(1) + "}\n",
         "It holds 1 brush-primitive brush, which the editor cannot hold: the export loses it."},
        {"both kinds in a group", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_group\"\n" +
                                      BrushPrimitive(2) + brushDef3 + "}\n",
         "It holds 2 brush-primitive brushes, which the editor cannot hold: the export loses them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportedMap map;
        fixtures::ConsoleRecorder console;
        const std::string source = map.fixture.WriteFile("maps/level.map", "{\n\"classname\" \"worldspawn\"\n" +
                                                                               BoxBrushText(2, lo, hi) + "}\n");
        ScriptedPrompts prompts;
        ASSERT_TRUE(map.Open(source));
        EXPECT_TRUE(prompts.Shown().empty());
        const std::string other = map.fixture.WriteFile("maps/other.map", c.text);
        ExportDialogs dialogs;
        DialogsGuard installed(&dialogs);
        dialogs.answer = other;
        prompts.ExpectBox(IDCANCEL);
        map.doc->OnFileExportmap(&map.format);
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0], "Export|" + other + " is already there. The export writes the map as the "
                                      "editor holds it in its place. " + c.named + "\n\nReplace it?");
        EXPECT_EQ(QuakeDocFixture::ReadFile(other), c.text);
        EXPECT_TRUE(prompts.AllUsed());
    }
}

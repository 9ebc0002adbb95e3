// Edit Faces with a whole map selected: the brush menu's item turns face
// mode on (every face of every selected brush selected, the properties panel
// showing the faces' alignment numbers) and off again. The maps are Quake
// maps of boxes in one worldspawn, with a func_door of 20 brushes per 500
// and a light per 10 brushes, at 1,000, 2,000 and 4,000 brushes (id's
// largest maps hold some 2,000); the same rounds run at every size, the real
// properties panel on the document. Reports the time of entering and of
// leaving at each size and the ratio to the smallest.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/MapShapes.h"
#include "bench/MapText.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysGlobals.h"
#include "foundation/FileSystem.h"
#include "foundation/OSPaths.h"
#include "foundation/tests/OffscreenApp.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string FaceModeMap(int brushes)
{
    std::string out;
    out.reserve(size_t(brushes) * 420 + 4096);
    const int doors = brushes / 500, perDoor = 20;
    out += "{\n\"classname\" \"worldspawn\"\n";
    for (int i = 0; i < brushes - doors * perDoor; ++i)
        bench::GridBox(out, i, "BASE_FLOOR");
    out += "}\n";
    for (int d = 0; d < doors; ++d) {
        out += "{\n\"classname\" \"func_door\"\n\"speed\" \"100\"\n";
        for (int b = 0; b < perDoor; ++b)
            bench::GridBox(out, brushes - (d + 1) * perDoor + b, "BASE_FLOOR");
        out += "}\n";
    }
    for (int l = 0; l < brushes / 10; ++l)
        out += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(l * 32) +
               " 16 96\"\n\"light\" \"300\"\n}\n";
    return out;
}

// A private start folder with the Quake game type, the game registered as
// the host would.
class Host {
public:
    Host()
    {
        char pattern[] = "/tmp/face_mode_bench_XXXXXX";
        m_folder = mkdtemp(pattern) ? pattern : "";
        OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(m_folder.c_str()).c_str());
        FS_SetBase("9:");
        ::mkdir((m_folder + "/base").c_str(), 0700);
        std::ifstream in(std::string(ORVEX_DATA_BASE) + "/quake.txt", std::ios::binary);
        std::ofstream(m_folder + "/base/Quake.txt") << in.rdbuf();
        if (CGameDef* def = CGameDef::LoadFromFile("/base/Quake.txt"))
            sysGameDefList.AddItem(def);
        sysPluginGameList.AddItem(&m_game);
    }
    ~Host()
    {
        sysPluginGameList.RemoveItem(&m_game);
        ::unlink((m_folder + "/base/Quake.txt").c_str());
        ::unlink((m_folder + "/in.map").c_str());
        ::rmdir((m_folder + "/base").c_str());
        ::rmdir(m_folder.c_str());
    }
    std::unique_ptr<COrvexDoc> Load(int brushes)
    {
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = "Quake";
        if (!doc->SetupGameDef(false))
            return nullptr;
        const std::string path = m_folder + "/in.map";
        std::ofstream(path, std::ios::binary) << FaceModeMap(brushes);
        CQuakeMap format;
        if (!format.Import(path.c_str(), doc.get()))
            return nullptr;
        return doc;
    }

private:
    std::string m_folder;
    CQuakeGame m_game;
};

struct Round {
    double enter = 0, leave = 0;
    int objects = 0, brushes = 0, faces = 0;
};

Round Measure(Host& host, CObjPropView& panel, int brushes)
{
    Round r;
    std::unique_ptr<COrvexDoc> doc = host.Load(brushes);
    if (!doc) {
        std::fprintf(stderr, "the map of %d brushes did not load\n", brushes);
        std::exit(2);
    }
    panel.SetDocument(doc.get());
    std::vector<CMapObject*> all;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        all.push_back(o);
    for (CMapObject* o : all)
        o->Select(doc.get(), nullptr, true);
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
    CQBrush* first = nullptr;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
        ++r.objects;
        if (auto* b = dynamic_cast<CQBrush*>(o)) {
            first = first ? first : b;
            ++r.brushes;
            r.faces += b->m_faceCount;
        }
    }
    CQBrush::CQBrushParmsMenu menu;
    menu.m_doc = doc.get();
    menu.m_brush = first;
    menu.m_face = first ? &first->m_faces[0] : nullptr;
    r.enter = r.leave = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        auto start = Clock::now();
        menu.OnMenuItem(CQBrush::CQBrushParmsMenu::kEditFaces);
        r.enter = std::min(r.enter, Seconds(start));
        if (!doc->IsEditingFaces()) {
            std::fprintf(stderr, "Edit Faces did not turn face mode on\n");
            std::exit(2);
        }
        start = Clock::now();
        menu.OnMenuItem(CQBrush::CQBrushParmsMenu::kEditFaces);
        r.leave = std::min(r.leave, Seconds(start));
    }
    panel.SetDocument(nullptr);
    return r;
}
}  // namespace

int main()
{
    EnsureOffscreenApp();
    Host host;
    CObjPropView panel;
    const int sizes[3] = {1000, 2000, 4000};
    Round rounds[3];
    for (int i = 0; i < 3; ++i)
        rounds[i] = Measure(host, panel, sizes[i]);
    std::printf("Edit Faces with the whole map selected, best of %d  (target: under 1 s at every size)\n", kRounds);
    for (int i = 0; i < 3; ++i)
        std::printf("  %5d brushes (%d objects selected, %d faces): enter %.3f s (x%.2f of %d), leave %.3f s "
                    "(x%.2f)\n",
                    sizes[i], rounds[i].objects, rounds[i].faces, rounds[i].enter, rounds[i].enter / rounds[0].enter,
                    sizes[0], rounds[i].leave, rounds[i].leave / rounds[0].leave);
    return 0;
}

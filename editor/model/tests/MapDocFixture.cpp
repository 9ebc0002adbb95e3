#include "editor/model/tests/MapDocFixture.h"

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"

bool TestBox::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::WriteToFile(file, doc, version);
    MAP_WriteVec3(file, &m_mins);
    MAP_WriteVec3(file, &m_maxs);
    return !file->HasFailed();
}

bool TestBox::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::ReadFromFile(file, doc, version);
    MAP_ReadVec3(file, &m_mins);
    MAP_ReadVec3(file, &m_maxs);
    return !MAP_ReadFailed(file);
}

bool FakeGame::ReadUserData(CFile* file, COrvexDoc*, int)
{
    return MAP_ReadInt(file) == kBlockMarker && !refuseBlock;
}

bool FakeGame::WriteUserData(CFile* file, COrvexDoc*, int)
{
    MAP_WriteInt(file, kBlockMarker);
    return true;
}

FakeViews::FakeViews()
{
    const int kinds[MAP_VIEW_COUNT] = {2, 32, 128, 1};
    for (int i = 0; i < MAP_VIEW_COUNT; ++i)
        states[i] = MapViewState::ForKind(kinds[i]);
}

const char* const MapDocFixture::kGameTypeText =
    "TestGame TestPlugin\n"
    "light : \"Light\" { $key light : \"Brightness\" = \"300\" : integer "
    "$key angles : \"Angles\" = \"0 0 0\" : vector $att box size \"-4 -4 -4 4 4 4\" color \"1 0.5 0\" }\n"
    "func_door : \"Door\" { $att owner true $key speed : \"Speed\" = \"100\" : integer }\n"
    "monster : \"Monster\" { $att modeltype skel \"m.skl\" = \"walk\" from_key = true = \"0 0 0\" = = angles = = "
    "false $key angles : \"Angles\" = \"0 0 0\" : vector }\n"
    "turret : \"Turret\" { $att modeltype skel \"t.skl\" = \"idle\" from_key = true = \"0 0 0\" = = angle = = "
    "false $key angle : \"Angle\" = \"0\" : facing }\n";

MapDocFixture::MapDocFixture()
{
    folder.UseAsStartFolder();
    folder.Write("base/testgame.txt", kGameTypeText);
    gameDef = CGameDef::LoadFromFile("/base/testgame.txt");
    sysGameDefList.AddItem(gameDef);
    sysPluginGameList.AddItem(&game);
}

MapDocFixture::~MapDocFixture()
{
    sysPluginGameList.RemoveItem(&game);
    sysGameDefList.DeleteItem(gameDef);
}

std::unique_ptr<COrvexDoc> MapDocFixture::NewDoc()
{
    auto doc = std::make_unique<COrvexDoc>();
    sysNewGameType = "TestGame";
    if (!doc->SetupGameDef(false))
        return nullptr;
    m_views.push_back(std::make_unique<FakeViews>());
    doc->SetViews(m_views.back().get());
    return doc;
}

FakeViews* MapDocFixture::ViewsOf(COrvexDoc* doc) { return dynamic_cast<FakeViews*>(doc->GetViews()); }

std::vector<uint8_t> MapDocFixture::Save(COrvexDoc* doc)
{
    CMemFile file;
    WriteOrvexMap(&file, doc);
    return file.Data();
}

std::unique_ptr<COrvexDoc> MapDocFixture::Load(const std::vector<uint8_t>& bytes, CString* error)
{
    auto doc = std::make_unique<COrvexDoc>();
    m_views.push_back(std::make_unique<FakeViews>());
    doc->SetViews(m_views.back().get());
    CMemFile file(bytes);
    if (!ReadOrvexMap(&file, doc.get(), error))
        return nullptr;
    return doc;
}

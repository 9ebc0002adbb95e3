/*
 * Tests the map entity class with gtest. Each test builds entities from key lists or from game
 * definitions inside a fresh fixture document. The tests check binding to definitions, key order
 * and values, bounds and the box mesh, the origin text, rotation keys, the owning of brushes,
 * object checks, cloning, and round trips through the binary record. The OwnerEntities fixture
 * adds a door owning two boxes. ActiveDocument swaps the system shell so that a clone can find its
 * document.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/CObjProp.h"
#include "editor/model/MapFile.h"
#include "editor/model/tests/MapDocFixture.h"
#include "foundation/CFile.h"
#include "foundation/MathFunctions.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

// Walks the key list from head through next, casting each node to CObjProp, so the names come back
// in list order; the tests compare this order directly.
std::vector<std::string> KeyNames(CEntity* e)
{
    std::vector<std::string> names;
    for (CObjProp* k = e->GetKeys()->head; k; k = static_cast<CObjProp*>(k->next))
        names.push_back(k->GetName());
    return names;
}

std::string KeyValue(CEntity* e, const char* name)
{
    CObjProp* k = CObjProp::FindProp(e->GetKeys(), name);
    return k ? k->GetString() : "<none>";
}

// The name is also used as the display name; the key is appended, so keys keep the order they are
// added in.
void AddKey(CLinkedList<CEntKey>* list, const char* name, const char* value)
{
    auto* key = new CEntKey;
    key->SetName(name);
    key->SetDisplayName(name);
    key->SetKeyValue(value);
    list->AddItem(key);
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so a float parsed from a long decimal such
// as 480.3333333333333 still matches the float literal.
void ExpectVec(const vec3& want, const vec3& got)
{
    EXPECT_FLOAT_EQ(want.x, got.x);
    EXPECT_FLOAT_EQ(want.y, got.y);
    EXPECT_FLOAT_EQ(want.z, got.z);
}

// Gives every test its own document and keeps entities made through Make alive for the whole test.
class Entities : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs if the fixture gives no document.
    void SetUp() override { doc = fix.NewDoc(); ASSERT_NE(nullptr, doc); }

    // The key list holds only a classname, so the entity is bound to that definition (or left
    // unbound) with no other keys supplied; the raw pointer stays valid until the fixture is
    // destroyed.
    CEntity* Make(const char* className)
    {
        CLinkedList<CEntKey> keys(true);
        AddKey(&keys, "classname", className);
        entities.emplace_back(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
        return entities.back().get();
    }

    // Writes the entity's record and reads it into a new entity.
    std::unique_ptr<CEntity> RoundTrip(CEntity* e)
    {
        CMemFile file;
        // Writing and reading use the same format number, so the read takes the same layout the
        // write produced.
        e->WriteToFile(&file, doc.get(), 0x20001);
        file.Seek(0);
        auto back = std::make_unique<CEntity>();
        EXPECT_TRUE(back->ReadFromFile(&file, doc.get(), 0x20001));
        // The read must consume exactly the bytes written; a reader that stops early or reads past
        // the record fails here.
        EXPECT_EQ(file.GetLength(), file.GetPosition());
        return back;
    }

    MapDocFixture fix;
    std::unique_ptr<COrvexDoc> doc;
    // Declared after doc, so these entities are destroyed before the document they were made in.
    std::vector<std::unique_ptr<CEntity>> entities;
};

TEST_F(Entities, AnUnboundClassIsASixteenUnitBlueBoxThatKeepsAllItsKeys)
{
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "classname", "no_such_class");
    AddKey(&keys, "origin", "10 20 30");
    AddKey(&keys, "target", "t1");
    AddKey(&keys, "wait", "2");
    std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
    // An unknown classname binds no definition, yet the entity is still made.
    EXPECT_EQ(nullptr, e->GetEntDef());
    vec3 mins, maxs;
    e->GetObjectMinsMaxs(&mins, &maxs);
    ExpectVec(vec3(-8, -8, -8), mins);
    ExpectVec(vec3(8, 8, 8), maxs);
    e->GetWorldMinsMaxs(&mins, &maxs);
    // The world box is the object box offset by the origin: (10-8, 20-8, 30-8) gives (2, 12, 22).
    ExpectVec(vec3(2, 12, 22), mins);
    EXPECT_EQ(1, e->GetSubClass());
    EXPECT_EQ(2, e->GetClass());
    EXPECT_STREQ("Object", e->GetRootName());
    EXPECT_STREQ("no_such_class", e->GetDisplayName());
    // The light test below shows red in the low byte, so the 0xff in the third byte is blue,
    // matching the blue box of the test name.
    EXPECT_EQ(0xffff0000u, e->GetBoxMesh()->m_color2DWire);
    EXPECT_GT(e->GetBoxMesh()->m_vertexCount, 0);
    EXPECT_EQ(e.get(), e->GetBoxMesh()->m_pickName);

    e->SetShaderName("wall/brick", doc.get());
    std::unique_ptr<CEntity> back = RoundTrip(e.get());
    // The classname survives the round trip but is held apart from the keys, which is why it is
    // missing from the key names below.
    EXPECT_STREQ("no_such_class", back->GetClassname());
    EXPECT_STREQ("wall/brick", back->GetShaderName());
    ExpectVec(vec3(10, 20, 30), back->GetObjectWorldPos());
    // The origin is kept as read too, for the game reads it so.
    EXPECT_EQ((std::vector<std::string>{"origin", "target", "wait"}), KeyNames(back.get()));
    EXPECT_EQ("10 20 30", KeyValue(back.get(), "origin"));
    EXPECT_EQ("t1", KeyValue(back.get(), "target"));
    EXPECT_EQ("2", KeyValue(back.get(), "wait"));
}

// The origin key of an entity that owns nothing is the text of its
// position: kept as read while it gives the position, rewritten when the
// entity moves or is mirrored, and an edit of it in the properties moves
// the entity.
TEST_F(Entities, TheOriginKeyOfAPointEntityFollowsItsPosition)
{
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "classname", "no_such_class");
    AddKey(&keys, "origin", "480.3333333333333 +16 -0.125");
    std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
    ExpectVec(vec3(480.3333333333333f, 16, -0.125f), e->GetObjectWorldPos());
    // The text is kept exactly as read, including the "+16", until something rewrites it.
    EXPECT_STREQ(e->PointOriginText(), "480.3333333333333 +16 -0.125");

    // The move's exact amount carries the exact position, not its floats.
    e->MoveObject(dvec3(16, 0, 0), doc.get());
    // 480.3333333333333 + 16 gives 496.3333333333333 with no float rounding, and the rewritten
    // text drops the plus sign.
    EXPECT_EQ(KeyValue(e.get(), "origin"), "496.3333333333333 16 -0.125");
    EXPECT_STREQ(e->PointOriginText(), "496.3333333333333 16 -0.125");
    e->FlipObject(vec3(0, 0, 0), vec3(0, 0, 1));
    // Flipping across the plane through the origin with normal Z negates only z, so -0.125 becomes
    // 0.125.
    EXPECT_EQ(KeyValue(e.get(), "origin"), "496.3333333333333 16 0.125");
    // A position set in floats alone is the decimals those floats give.
    e->SetObjectWorldPos(vec3(8.1f, 16, 0.125f), doc.get());
    EXPECT_EQ(KeyValue(e.get(), "origin"), "8.1 16 0.125");

    CObjProp edited;
    edited.SetName("origin");
    edited.SetString("8 16.5 24");
    // Editing the origin through the properties parses the text and moves the entity to it.
    e->SetPropA(doc.get(), &edited);
    ExpectVec(vec3(8, 16.5f, 24), e->GetObjectWorldPos());
    EXPECT_STREQ(e->PointOriginText(), "8 16.5 24");

    // A text that no map can place is refused with a word, and the key and
    // the position stay as they were.
    for (const char* refused : {"nan 0 0", "inf 0 0", "8 1e39 0"}) {
        SCOPED_TRACE(refused);
        ScriptedPrompts prompts;
        // The scripted prompts answer the single message box with OK, so each refusal can be
        // counted and its text read.
        prompts.ExpectBox(IDOK);
        edited.SetString(refused);
        e->SetPropA(doc.get(), &edited);
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_NE(prompts.Shown()[0].find(refused), std::string::npos) << prompts.Shown()[0];
        // The edited property itself is reset to the kept text, so a view showing it goes back to
        // the old value.
        EXPECT_STREQ(edited.GetString(), "8 16.5 24");
        EXPECT_EQ(KeyValue(e.get(), "origin"), "8 16.5 24");
        ExpectVec(vec3(8, 16.5f, 24), e->GetObjectWorldPos());
    }
}

TEST_F(Entities, BindingPutsUnknownKeysFirstAndTypesKnownOnesKeepingTheirValues)
{
    // Stored keys in another order and case than the definition's, and one
    // the definition does not know.
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "classname", "light");
    AddKey(&keys, "ANGLES", "0 90 0");
    AddKey(&keys, "style", "5");
    std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
    ASSERT_NE(nullptr, e->GetEntDef());
    // The unknown "style" comes first, then the definition's keys in its order; "ANGLES" is
    // matched without regard to case and takes the definition's spelling.
    EXPECT_EQ((std::vector<std::string>{"style", "light", "angles"}), KeyNames(e.get()));
    // "light" was not stored, so it takes the value the bound definition gives it.
    EXPECT_EQ("300", KeyValue(e.get(), "light"));
    EXPECT_EQ("0 90 0", KeyValue(e.get(), "angles"));
    CObjProp* angles = CObjProp::FindProp(e->GetKeys(), "angles");
    EXPECT_EQ(CObjProp::vector, angles->GetType());
    EXPECT_STREQ("Angles", angles->GetDisplayName());
    EXPECT_EQ(CObjProp::string, CObjProp::FindProp(e->GetKeys(), "style")->GetType());
    EXPECT_STREQ("Light", e->GetRootName());

    // The definition's box and colour: (1, 0.5, 0) gives red 255, green 127.
    vec3 mins, maxs;
    e->GetObjectMinsMaxs(&mins, &maxs);
    ExpectVec(vec3(-4, -4, -4), mins);
    // 0.5 × 255 = 127.5 truncates to 0x7f, so with alpha high, then blue 00, green 7f and red ff,
    // the word is 0xff007fff.
    EXPECT_EQ(0xff007fffu, e->GetBoxMesh()->m_color2DWire);

    // Reading the record and binding again gives the same keys in the same order.
    std::unique_ptr<CEntity> back = RoundTrip(e.get());
    EXPECT_EQ(KeyNames(e.get()), KeyNames(back.get()));
    EXPECT_EQ(CObjProp::vector, CObjProp::FindProp(back->GetKeys(), "angles")->GetType());
}

TEST_F(Entities, ADefinedKeyGivenTwiceIsHeldOnceWithTheLastValue)
{
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "classname", "light");
    AddKey(&keys, "light", "100");
    AddKey(&keys, "Light", "200");
    std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
    // "light" and "Light" name the same key without regard to case, so only one is held.
    EXPECT_EQ((std::vector<std::string>{"light", "angles"}), KeyNames(e.get()));
    EXPECT_EQ("200", KeyValue(e.get(), "light"));
    // Saved and read twice, the keys stay as they are.
    std::unique_ptr<CEntity> back = RoundTrip(e.get());
    // A second round trip shows that reading a written record and binding it again is stable, not
    // just once.
    std::unique_ptr<CEntity> again = RoundTrip(back.get());
    EXPECT_EQ(KeyNames(e.get()), KeyNames(again.get()));
    EXPECT_EQ("200", KeyValue(again.get(), "light"));
}

TEST_F(Entities, ANewEntityOfADefinitionGetsItsKeysInDefinitionOrder)
{
    std::unique_ptr<CEntity> e(
        static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), fix.gameDef->EntDefForName("light"))));
    EXPECT_STREQ("light", e->GetClassname());
    EXPECT_EQ((std::vector<std::string>{"light", "angles"}), KeyNames(e.get()));
    // An entity made from a definition starts with an empty shader name.
    EXPECT_STREQ("", e->GetShaderName());
}

TEST_F(Entities, SkeletalRotationKeysAreClampedToAFullTurn)
{
    struct Case {
        const char* className;
        const char* key;
        const char* input;
        const char* stored;
        vec3 angles;
    };
    // Values are clamped, not wrapped: 400 becomes 360, -5 becomes 0 and 725 becomes 360. A single
    // "angle" value lands on Z. The stored text is rewritten with six decimals.
    const Case cases[] = {
        {"monster", "angles", "400 -5 90", "360.000000 0.000000 90.000000", vec3(360, 0, 90)},
        {"monster", "angles", "10 20 30", "10.000000 20.000000 30.000000", vec3(10, 20, 30)},
        {"turret", "angle", "-45", "0.000000", vec3(0, 0, 0)},
        {"turret", "angle", "725", "360.000000", vec3(0, 0, 360)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.input);
        CEntity* e = Make(c.className);
        CObjProp source;
        source.SetName(c.key);
        source.SetString(c.input);
        e->SetPropA(doc.get(), &source);
        EXPECT_EQ(c.stored, KeyValue(e, c.key));
        // The source property is rewritten with the clamped text too, so the caller sees what was
        // stored.
        EXPECT_STREQ(c.stored, source.GetString());
        ExpectVec(c.angles, e->GetAngles());
    }
}

TEST_F(Entities, SettingAKeyOfANonSkeletalEntityCopiesTheTextOnly)
{
    CEntity* e = Make("light");
    CObjProp source;
    source.SetName("ANGLES");
    source.SetString("400 -5 90");
    e->SetPropA(doc.get(), &source);
    // For a light the text is copied as given, with no clamping, and the model angles stay at
    // zero; the name still matches without regard to case.
    EXPECT_EQ("400 -5 90", KeyValue(e, "angles"));
    ExpectVec(vec3(0, 0, 0), e->GetAngles());
    // A key the entity does not have is not added.
    source.SetName("missing");
    e->SetPropA(doc.get(), &source);
    EXPECT_EQ("<none>", KeyValue(e, "missing"));
}

TEST_F(Entities, FlipSnapAndMoveKeepTheBoxMeshOnTheOrigin)
{
    CEntity* e = Make("no_such_class");
    e->SetObjectWorldPos(vec3(10, 0, 0), doc.get());
    e->FlipObject(vec3(0, 0, 0), vec3(1, 0, 0));
    // Mirroring across the plane x = 0 takes 10 to -10.
    ExpectVec(vec3(-10, 0, 0), e->GetObjectWorldPos());
    e->SetObjectWorldPos(vec3(5, 2, 3), doc.get());
    e->FlipObject(vec3(0, 4, 0), vec3(0, 1, 0));
    // Across the plane y = 4, y goes to 2 × 4 - 2 = 6.
    ExpectVec(vec3(5, 6, 3), e->GetObjectWorldPos());

    struct Case {
        vec3 start;
        bool x, y, z;
        vec3 snapped;
    };
    // Only the flagged axes snap to the grid of 8, and halves round upward: 4 goes to 8, -4 to 0,
    // 5 to 8 and -13 to -16.
    const Case cases[] = {
        {vec3(3, 5, -4), true, true, true, vec3(0, 8, 0)},
        {vec3(3, 5, -4), true, false, false, vec3(0, 5, -4)},
        {vec3(12, -13, 4), false, true, true, vec3(12, -16, 8)},
    };
    for (const Case& c : cases) {
        e->SetObjectWorldPos(c.start, doc.get());
        e->SnapToGrid(8.0f, c.x, c.y, c.z);
        ExpectVec(c.snapped, e->GetObjectWorldPos());
    }
    // The box mesh follows: its corners sit around the last origin.
    CRenderMesh* mesh = e->GetBoxMesh();
    vec3 lo = mesh->m_positions[0], hi = mesh->m_positions[0];
    for (int i = 1; i < mesh->m_vertexCount; ++i) {
        lo = vec3(std::min(lo.x, mesh->m_positions[i].x), std::min(lo.y, mesh->m_positions[i].y),
                  std::min(lo.z, mesh->m_positions[i].z));
        hi = vec3(std::max(hi.x, mesh->m_positions[i].x), std::max(hi.y, mesh->m_positions[i].y),
                  std::max(hi.z, mesh->m_positions[i].z));
    }
    // The last snap left the origin at (12, -16, 8); with the ±8 box this gives corners (4, -24,
    // 0) and (20, -8, 16).
    ExpectVec(vec3(4, -24, 0), lo);
    ExpectVec(vec3(20, -8, 16), hi);
}

// "angles" is pitch yaw roll as the games read it: a turn about the
// vertical adds to its yaw, the second number, written short.
TEST_F(Entities, RotatingTurnsTheYawOfTheAnglesKeyOrTheModelAngles)
{
    mat3x3 quarterZ;
    // A half angle of pi/4 about Z makes a quaternion for a quarter turn of 90 degrees.
    const quat q(0.0f, 0.0f, std::sin(0.78539816f), std::cos(0.78539816f));
    quaternion_to_matrix(&quarterZ, &q);

    CEntity* light = Make("light");
    CObjProp::FindProp(light->GetKeys(), "angles")->SetString("0 10 0");
    light->SetObjectTransform(quarterZ, doc.get());
    // The yaw, the middle number, goes from 10 to 100.
    EXPECT_EQ(KeyValue(light, "angles"), "0 100 0");

    // Skeletal: wrapped once into 0..360; a facing key keeps only the turn about Z.
    CEntity* turret = Make("turret");
    // Five quarter turns make 450 degrees, which wraps to 90 about Z.
    for (int i = 0; i < 5; ++i)
        turret->SetObjectTransform(quarterZ, doc.get());
    EXPECT_NEAR(90.0f, turret->GetAngles().z, 1e-3);
    EXPECT_NEAR(90.0f, std::stof(KeyValue(turret, "angle")), 1e-3);

    // Without a definition nothing changes.
    CEntity* plain = Make("no_such_class");
    plain->SetObjectTransform(quarterZ, doc.get());
    ExpectVec(vec3(0, 0, 0), plain->GetAngles());
}

// A skeletal model's vector rotation key holds its model angles about X, Y
// and Z: a quarter turn about Z adds to the third, one about X to the first.
TEST_F(Entities, AModelsRotationKeyTurnsAsItsModelAngles)
{
    CEntity* monster = Make("monster");
    monster->TurnObjectAbout(dmat3x3::Turn(dvec3(0, 0, 1), 90), dvec3(0, 0, 0), doc.get());
    // A turn built as a double matrix is written short, with no decimals, unlike the six-decimal
    // text the property path stores.
    EXPECT_EQ(KeyValue(monster, "angles"), "0 0 90");
    ExpectVec(vec3(0, 0, 90), monster->GetAngles());
    CEntity* other = Make("monster");
    other->TurnObjectAbout(dmat3x3::Turn(dvec3(1, 0, 0), 90), dvec3(0, 0, 0), doc.get());
    EXPECT_EQ(KeyValue(other, "angles"), "90 0 0");
    // A mirror across Y turns the yaw the other way: 90 becomes 270.
    monster->MirrorObjectAbout(dvec3(0, 0, 0), dvec3(0, 1, 0), doc.get());
    // Mirroring across the plane with normal Y takes 90 to -90, written as 270.
    EXPECT_EQ(KeyValue(monster, "angles"), "0 0 270");
}

// A pose of track animation turns the facing from the content kept when
// the mode began, not from the last pose, and leaving the mode gives the
// keys back.
TEST_F(Entities, PosesTurnTheFacingFromTheKeptContent)
{
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "classname", "no_such_class");
    AddKey(&keys, "angle", "10");
    AddKey(&keys, "mangle", "0 10 0");
    std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
    e->SetInAnimationMode(doc.get(), true);
    // Running the same pose twice must give 100 both times; turning from the last pose would give
    // 190 on the second pass.
    for (int i = 0; i < 2; ++i) {
        e->SetAnimTransform(doc.get(), vec3(0, 0, 0), vec3(0, 0, 90));
        EXPECT_EQ(KeyValue(e.get(), "angle"), "100");
        EXPECT_EQ(KeyValue(e.get(), "mangle"), "0 100 0");
    }
    e->SetInAnimationMode(doc.get(), false);
    // Leaving animation mode puts back the key text kept when the mode began.
    EXPECT_EQ(KeyValue(e.get(), "angle"), "10");
    EXPECT_EQ(KeyValue(e.get(), "mangle"), "0 10 0");
}

TEST_F(Entities, KeyListsMakeEntities)
{
    struct Case {
        const char* className;
        const char* model;  // null: no model key
        const char* wantClass;
        std::vector<std::string> wantKeys;
    };
    // In these cases a nalmesh folds its model path into the classname, with the part after
    // "models/x/" and its slash written as a colon, and drops the model and shader keys. A model
    // outside that prefix, or no model, leaves only "nalmesh@@". Classnames are lowered. Other
    // classes keep model and shader as keys.
    const Case cases[] = {
        {"nalmesh", "models/x/a/b", "nalmesh@@a:b", {"Origin", "extra"}},
        {"NALMESH", "123456789", "nalmesh@@", {"Origin", "extra"}},
        {"nalmesh", nullptr, "nalmesh@@", {"Origin", "extra"}},
        {"info_thing", "models/x", "info_thing", {"model", "shader", "Origin", "extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantClass);
        CLinkedList<CEntKey> keys(true);
        AddKey(&keys, "classname", c.className);
        if (c.model)
            AddKey(&keys, "model", c.model);
        AddKey(&keys, "shader", "skin/red");
        AddKey(&keys, "Origin", "1 2");
        AddKey(&keys, "extra", "e");
        std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
        EXPECT_STREQ(c.wantClass, e->GetClassname());
        // "Origin" keeps its stored spelling while still setting the position.
        EXPECT_EQ(c.wantKeys, KeyNames(e.get()));
        // Only the numbers present are set.
        ExpectVec(vec3(1, 2, 0), e->GetObjectWorldPos());
    }
    // A null key list makes no entity.
    EXPECT_EQ(nullptr, CEntity::MakeFromKeyList(doc.get(), nullptr));

    // A long model path is taken whole.
    {
        const std::string model = "models/x/" + std::string(300, 'm');
        CLinkedList<CEntKey> keys(true);
        AddKey(&keys, "classname", "nalmesh");
        AddKey(&keys, "model", model.c_str());
        std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
        EXPECT_EQ("nalmesh@@" + std::string(300, 'm'), e->GetClassname());
    }

    // A list without a class name gives an unbound entity.
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "target", "t");
    std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
    EXPECT_STREQ("", e->GetClassname());
    EXPECT_EQ(nullptr, e->GetEntDef());
    EXPECT_EQ((std::vector<std::string>{"target"}), KeyNames(e.get()));
}

TEST_F(Entities, ImportedRotationKeysKeepTheirAngles)
{
    struct Case {
        const char* className;
        const char* key;
        const char* value;
        const char* stored;
        vec3 angles;
    };
    // Definition rotation keys are read into model angles and rewritten with six decimals; any
    // other key stays as text.
    const Case cases[] = {
        {"monster", "angles", "10 20 30", "10.000000 20.000000 30.000000", vec3(10, 20, 30)},
        {"turret", "angle", "45", "45.000000", vec3(0, 0, 45)},
        // Not a rotation key of its definition: kept as it came.
        {"light", "angles", "1 2 3", "1 2 3", vec3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        CLinkedList<CEntKey> keys(true);
        AddKey(&keys, "classname", c.className);
        AddKey(&keys, c.key, c.value);
        std::unique_ptr<CEntity> e(static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys)));
        EXPECT_EQ(c.stored, KeyValue(e.get(), c.key));
        ExpectVec(c.angles, e->GetAngles());
    }
}

TEST_F(Entities, FindKeyIgnoresCaseAndRefusesEmptyNames)
{
    CLinkedList<CEntKey> keys(true);
    AddKey(&keys, "Target", "a");
    AddKey(&keys, "target", "b");
    // Of two keys equal without regard to case, the first in the list is returned.
    EXPECT_STREQ("a", CEntity::FindKey(&keys, "TARGET")->StringForKey());
    // An empty or null name finds nothing, even though keys exist.
    EXPECT_EQ(nullptr, CEntity::FindKey(&keys, ""));
    EXPECT_EQ(nullptr, CEntity::FindKey(&keys, nullptr));
    EXPECT_EQ(nullptr, CEntity::FindKey(&keys, "other"));
}

// Makes the test's document the active one, as the frame with focus would.
class ActiveDocument : public ISysShell {
public:
    explicit ActiveDocument(COrvexDoc* doc) : m_doc(doc) { m_previous = Sys_SetShell(this); }
    ~ActiveDocument() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char*) override {}
    void RedrawWindows(int) override {}
    // This is the only method that does anything: it hands back the test's document.
    COrvexDoc* GetActiveDocument() override { return m_doc; }

private:
    COrvexDoc* m_doc;
    ISysShell* m_previous;
};

class OwnerEntities : public Entities {
protected:
    // A door owning two boxes, all in the document.
    void SetUp() override
    {
        Entities::SetUp();
        door = static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), fix.gameDef->EntDefForName("func_door")));
        doc->AssignUID(door);
        doc->AddObjectToMap(door);
        for (int i = 0; i < 2; ++i) {
            boxes[i] = new TestBox(vec3(float(i * 10), 0, 0), vec3(float(i * 10 + 4), 4, 4));
            doc->AssignUID(boxes[i]);
            doc->AddObjectToMap(boxes[i]);
        }
        CLinkedList<CMapObject> owned(false);
        for (TestBox* b : boxes) {
            doc->GetObjectList()->RemoveItem(b);
            owned.AddItem(b);
        }
        door->OwnObjectList(doc.get(), &owned);
        // Each box is taken from the head until the list is empty, restoring them in their
        // original order.
        while (CMapObject* b = owned.head) {
            owned.RemoveItem(b);
            doc->GetObjectList()->AddItem(b);
        }
    }

    CEntity* door = nullptr;
    TestBox* boxes[2] = {nullptr, nullptr};
};

TEST_F(OwnerEntities, OwningTakesTheUIDsInOrderAndCentresTheOrigin)
{
    int count = 0;
    // UIDs come back in the order the boxes were owned.
    int* uids = door->GetOwnedObjectUIDs(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(boxes[0]->GetUID(), uids[0]);
    EXPECT_EQ(boxes[1]->GetUID(), uids[1]);
    EXPECT_EQ(door->GetUID(), boxes[0]->GetOwnerUID());
    // The origin is the centre of the boxes' joint bounds: x (0 + 14) / 2 = 7, and y and z (0 + 4)
    // / 2 = 2.
    ExpectVec(vec3(7, 2, 2), door->GetObjectWorldPos());
    EXPECT_TRUE(door->ObjectIsFirstOwned(boxes[0]));
    EXPECT_FALSE(door->ObjectIsFirstOwned(boxes[1]));
    EXPECT_EQ(4, door->GetSubClass());
    // A door is listed in the object tree like any object.
    EXPECT_TRUE(door->CanAddToTree());
    CString message;
    // False means the check found nothing to report; the tests below get true together with a
    // message.
    EXPECT_FALSE(door->CheckObject(message, doc.get()));

    // An empty list leaves none owned and the origin where it was.
    CLinkedList<CMapObject> none(false);
    // Owning an empty list drops the old UIDs but does not move the origin.
    door->OwnObjectList(doc.get(), &none);
    EXPECT_EQ(nullptr, door->GetOwnedObjectUIDs(&count));
    EXPECT_EQ(0, count);
    ExpectVec(vec3(7, 2, 2), door->GetObjectWorldPos());
}

TEST_F(OwnerEntities, EmptyOwnedListLeavesNoUIDsAndTheOriginAlone)
{
    std::unique_ptr<CEntity> fresh(
        static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), fix.gameDef->EntDefForName("func_door"))));
    fresh->SetObjectWorldPos(vec3(1, 2, 3), doc.get());
    CLinkedList<CMapObject> none(false);
    fresh->OwnObjectList(doc.get(), &none);
    // Starting at -1 shows that the call writes the count even when there is nothing owned.
    int count = -1;
    EXPECT_EQ(nullptr, fresh->GetOwnedObjectUIDs(&count));
    EXPECT_EQ(0, count);
    ExpectVec(vec3(1, 2, 3), fresh->GetObjectWorldPos());
}

TEST_F(OwnerEntities, UnlinkAndRelinkFollowTheOwnedUIDs)
{
    door->UnlinkOwnedObjects(doc.get());
    // Unlinking sets each owned object's owner UID to -1.
    EXPECT_EQ(-1, boxes[0]->GetOwnerUID());
    EXPECT_EQ(-1, boxes[1]->GetOwnerUID());
    // Relinking finds the objects again by the UIDs the door still holds.
    door->RelinkOwnedObjects(doc.get());
    EXPECT_EQ(door->GetUID(), boxes[0]->GetOwnerUID());
    EXPECT_EQ(door->GetUID(), boxes[1]->GetOwnerUID());
}

TEST_F(OwnerEntities, ChecksNameHowTheOwnerIsDetached)
{
    CString message;
    // One owned brush deleted.
    doc->GetObjectList()->DeleteItem(boxes[1]);
    EXPECT_TRUE(door->CheckObject(message, doc.get()));
    EXPECT_STREQ("detached Door! (3)", message);

    // No UID of its own.
    ActiveDocument active(doc.get());
    std::unique_ptr<CEntity> copy(static_cast<CEntity*>(door->Clone()));
    copy->SetUID(-1);
    EXPECT_TRUE(copy->CheckObject(message, doc.get()));
    EXPECT_STREQ("detached Door! (1)", message);

    std::unique_ptr<CEntity> lonely(
        static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), fix.gameDef->EntDefForName("func_door"))));
    EXPECT_TRUE(lonely->CheckObject(message, doc.get()));
    EXPECT_STREQ("detached Door! (0)", message);

    CEntity* unknown = Make("no_such_class");
    EXPECT_TRUE(unknown->CheckObject(message, doc.get()));
    // An unbound entity is reported even though it owns nothing.
    EXPECT_STREQ("class definition not found for entity!", message);

    CEntity* light = Make("light");
    EXPECT_FALSE(light->CheckObject(message, doc.get()));
}

TEST_F(OwnerEntities, AnOwnerHidesItsKeysWhileFacesAreEdited)
{
    EXPECT_NE(nullptr, door->GetPropList(doc.get()));
    doc->SetEditingFaces(true);
    // While faces are edited, the owner gives no property list; an entity owning nothing still
    // gives one.
    EXPECT_EQ(nullptr, door->GetPropList(doc.get()));
    EXPECT_NE(nullptr, Make("light")->GetPropList(doc.get()));
}

TEST_F(OwnerEntities, ACopyNamesTheSameBrushesAndKeepsItsOwnKeys)
{
    // Without an active document the copy stays unbound.
    std::unique_ptr<CEntity> unbound(static_cast<CEntity*>(door->Clone()));
    // With no active document the clone has no definition to bind to.
    EXPECT_EQ(nullptr, unbound->GetEntDef());
    ActiveDocument active(doc.get());
    std::unique_ptr<CEntity> copy(static_cast<CEntity*>(door->Clone()));
    EXPECT_EQ(door->GetEntDef(), copy->GetEntDef());
    int count = 0;
    int* uids = copy->GetOwnedObjectUIDs(&count);
    ASSERT_EQ(2, count);
    // The copy holds its own UID array with the same values, so changing one does not change the
    // other.
    EXPECT_NE(door->GetOwnedUIDs(), uids);
    EXPECT_EQ(boxes[1]->GetUID(), uids[1]);
    CObjProp::FindProp(copy->GetKeys(), "speed")->SetString("5");
    // Keys are separate objects: the door keeps its "speed" of "100".
    EXPECT_EQ("100", KeyValue(door, "speed"));
    ExpectVec(door->GetObjectWorldPos(), copy->GetObjectWorldPos());
}

// Counts that the rest of the record cannot hold fail the read before
// anything is allocated.
TEST_F(Entities, RecordsWithImpossibleCountsAreRefused)
{
    CEntity* e = Make("no_such_class");
    CMemFile good;
    e->WriteToFile(&good, doc.get(), 0x20001);
    // The record ends with the key count and then the owned count, four bytes each; both are zero
    // for this entity.
    const size_t keyCountAt = good.Data().size() - 8;  // key count 0, owned count 0

    struct Case {
        const char* what;
        size_t at;
        int value;
    };
    const Case cases[] = {
        {"huge key count", keyCountAt, 0x7fffffff},
        {"huge owned count", keyCountAt + 4, 0x40000000},
        {"owned count past the end", keyCountAt + 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good.Data();
        for (int i = 0; i < 4; ++i)
            bytes[c.at + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        CMemFile file(bytes);
        CEntity back;
        EXPECT_FALSE(back.ReadFromFile(&file, doc.get(), 0x20001));
        // A refused read also marks the file as failed, so callers can check the file rather than
        // the entity.
        EXPECT_TRUE(MAP_ReadFailed(&file));
    }
}

TEST_F(Entities, NegativeCountsReadAsNone)
{
    CEntity* e = Make("no_such_class");
    CMemFile good;
    e->WriteToFile(&good, doc.get(), 0x20001);
    std::vector<uint8_t> bytes = good.Data();
    // Setting all eight bytes to 0xff makes both counts -1; the read still succeeds and treats
    // them as zero.
    for (size_t i = bytes.size() - 8; i < bytes.size(); ++i)
        bytes[i] = 0xff;
    CMemFile file(bytes);
    CEntity back;
    EXPECT_TRUE(back.ReadFromFile(&file, doc.get(), 0x20001));
    EXPECT_EQ(0, back.GetOwnedCount());
    EXPECT_EQ(nullptr, back.GetKeys()->head);
}

}  // namespace

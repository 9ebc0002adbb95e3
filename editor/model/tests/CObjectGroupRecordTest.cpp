// Group records and member arrays: bytes, round trips, and damaged counts
// that fail the read without allocating for them.
#include <gtest/gtest.h>

#include <vector>

#include "editor/model/CObjectGroup.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"

namespace {

// Appends v as four bytes, lowest first, the byte order the expected records are built in.
void AppendInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Copies the member UID array into a vector. For a count of 0 the pointer is null and the range is
// empty.
std::vector<int> Members(const CObjectGroup& g)
{
    return std::vector<int>(g.GetMemberUIDs(), g.GetMemberUIDs() + g.GetMemberCount());
}

// A minimal map object that carries only a UID, which is all MakeList reads from it.
class Plain : public CMapObject {
public:
    explicit Plain(int uid) { SetUID(uid); }
    void GetWorldMinsMaxs(vec3*, vec3*) override {}
    void GetObjectMinsMaxs(vec3*, vec3*) override {}
    vec3 GetObjectWorldPos() override { return vec3::zero; }
    int GetClass() override { return 1; }
    CMapObject* Clone() override { return new Plain(*this); }
};

TEST(CObjectGroup, NewGroupDefaults)
{
    CObjectGroup g;
    EXPECT_STREQ(g.GetName(), "");
    EXPECT_TRUE(g.IsVisible());
    EXPECT_EQ(g.GetUID(), 0);
    EXPECT_EQ(g.GetTreeItem(), nullptr);
    EXPECT_FALSE(g.IsMarked());
    EXPECT_EQ(g.GetMemberCount(), 0);
    EXPECT_EQ(g.GetMemberUIDs(), nullptr);
    g.SetName("group 4");
    g.SetName(nullptr);
    EXPECT_STREQ(g.GetName(), "");
}

TEST(CObjectGroup, MakeListAndRemoveObject)
{
    CLinkedList<CMapObject> list;
    list.AddItem(new Plain(4));
    list.AddItem(new Plain(9));
    list.AddItem(new Plain(4));
    CObjectGroup g;
    // MakeList records each listed object's UID in list order and keeps duplicates.
    g.MakeList(&list);
    EXPECT_EQ(Members(g), (std::vector<int>{4, 9, 4}));

    // RemoveObject overwrites every slot holding that UID with -1 rather than shrinking the array.
    // The count stays 3, and an absent UID changes nothing.
    g.RemoveObject(4);
    EXPECT_EQ(Members(g), (std::vector<int>{-1, 9, -1}));
    g.RemoveObject(77);
    EXPECT_EQ(g.GetMemberCount(), 3);

    CLinkedList<CMapObject> empty;
    // An empty list leaves no array at all: count 0 and a null pointer.
    g.MakeList(&empty);
    EXPECT_EQ(g.GetMemberCount(), 0);
    EXPECT_EQ(g.GetMemberUIDs(), nullptr);
}

TEST(CObjectGroup, RecordBytesAndRoundTrip)
{
    CObjectGroup g;
    g.SetName("doors");
    g.SetUID(12);
    g.SetVisible(nullptr, false);  // with no members yet only the flag changes
    const int32_t uids[] = {3, -1, 8};
    g.SetMembers(uids, 3);

    CMemFile file;
    // The expected layout is name length 5, the five name bytes with no terminator, UID 12, 0 for
    // hidden, member count 3, then the three UIDs.
    EXPECT_TRUE(g.WriteToFile(&file, 0x00020001));
    std::vector<uint8_t> want;
    AppendInt(want, 5);
    want.insert(want.end(), {'d', 'o', 'o', 'r', 's'});
    for (int v : {12, 0, 3, 3, -1, 8})
        AppendInt(want, v);
    EXPECT_EQ(file.Data(), want);

    file.Seek(0);
    CObjectGroup back;
    EXPECT_TRUE(back.ReadFromFile(&file, 0x00020001));
    EXPECT_STREQ(back.GetName(), "doors");
    EXPECT_EQ(back.GetUID(), 12);
    EXPECT_FALSE(back.IsVisible());
    EXPECT_EQ(Members(back), (std::vector<int>{3, -1, 8}));
}

TEST(CObjectGroup, EmptyGroupRecordHoldsNoUIDs)
{
    CObjectGroup g;
    g.SetUID(2);
    CMemFile file;
    g.WriteToFile(&file, 0);
    std::vector<uint8_t> want;
    // The record is name length 0, UID 2, 1 for visible, count 0, and no UID block after it.
    for (int v : {0, 2, 1, 0})
        AppendInt(want, v);
    EXPECT_EQ(file.Data(), want);
    // A marker written right after the record must be the next int read. This shows the reader
    // consumes exactly the record and reads no UIDs for a zero count.
    MAP_WriteInt(&file, 0x5A5A);  // the next record follows at once

    file.Seek(0);
    CObjectGroup back;
    EXPECT_TRUE(back.ReadFromFile(&file, 0));
    EXPECT_EQ(back.GetMemberCount(), 0);
    EXPECT_EQ(MAP_ReadInt(&file), 0x5A5A);
}

TEST(CObjectGroup, DamagedRecordsFailTheRead)
{
    // Builds a record with the one-byte name "g", UID 5, visible 1 and the given member count.
    auto header = [](int count) {
        std::vector<uint8_t> d;
        AppendInt(d, 1);
        d.push_back('g');
        AppendInt(d, 5);
        AppendInt(d, 1);
        AppendInt(d, count);
        return d;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"count beyond the data", [&] {
             // A count of a billion with only four bytes behind it must fail the read and leave no
             // member array.
             auto d = header(1000000000);
             AppendInt(d, 1);
             return d;
         }()},
        {"negative count", header(-3)},
        {"one UID short", [&] {
             auto d = header(3);
             AppendInt(d, 1);
             AppendInt(d, 2);
             return d;
         }()},
        {"cut before the count", [&] {
             auto d = header(0);
             // Drops the count's four bytes so the data ends where the count should be.
             d.resize(d.size() - 4);
             return d;
         }()},
        {"name longer than the reader holds", [] {
             std::vector<uint8_t> d;
             AppendInt(d, 65536);
             d.resize(d.size() + 65536 + 64);
             return d;
         }()},
    };
    // Every damaged record must fail, leave no member array and leave the file's read-failed state
    // set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile file(c.data);
        CObjectGroup g;
        EXPECT_FALSE(g.ReadFromFile(&file, 0));
        EXPECT_EQ(g.GetMemberCount(), 0);
        EXPECT_EQ(g.GetMemberUIDs(), nullptr);
        EXPECT_TRUE(MAP_ReadFailed(&file));
    }
}

}  // namespace

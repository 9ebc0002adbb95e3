/*
 * Tests CLinkedList, a doubly linked list of items that carry their own links, with a head, a tail
 * and a cursor, over three item shapes: a plain CLLObject subclass, one whose CLLObject base comes
 * second, and one that declares its own links. Every item destructor appends its id to
 * g_destroyed, so a test reads that log to learn which items a call freed and in what order. Fill
 * creates and appends items, Ids reads the forward order, and Consistent checks the link rules
 * after each change. Later tests cover walks whose callback edits the list mid-walk, nested walks,
 * and items refused because a list already holds them.
 */
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ids of destroyed items in destruction order; the fixture clears it before each test, and tests
// clear it again right before the step they measure.
std::vector<int> g_destroyed;

// Simplest item shape: CLLObject is its only base, and the destructor logs the id, so an item the
// list deletes shows up in g_destroyed.
struct Item : CLLObject {
    explicit Item(int i) : id(i) {}
    ~Item() override { g_destroyed.push_back(id); }
    int id;
};

// An item whose CLLObject part is its second base, like the map objects.
struct PickBase {
    virtual ~PickBase() = default;
    double pickData[3] = {1, 2, 3};
};
// Its CLLObject subobject does not start at the object's address, as OtherItemShapes checks, so
// any mix-up between the CLLObject part and the whole item would show as wrong ids or wrong
// pickData.
struct SecondBaseItem : PickBase, CLLObject {
    explicit SecondBaseItem(int i) : id(i) {}
    ~SecondBaseItem() override { g_destroyed.push_back(id); }
    int id;
};

// An item with links of its own (next first), not a CLLObject.
struct OwnLinksItem {
    // Declares next, prev and inList itself instead of inheriting CLLObject, so CLinkedList is run
    // on a type that matches it only by member names; the virtual destructor logs like the other
    // shapes.
    explicit OwnLinksItem(int i) : id(i) {}
    virtual ~OwnLinksItem() { g_destroyed.push_back(id); }
    OwnLinksItem* next = nullptr;
    OwnLinksItem* prev = nullptr;
    const void* inList = nullptr;
    int id;
};

// Reads ids from head to tail along next links; next is cast to T* so the id of the whole item can
// be read. An empty list gives an empty vector.
template <class T>
std::vector<int> Ids(const CLinkedList<T>& list)
{
    std::vector<int> ids;
    for (T* p = list.head; p; p = static_cast<T*>(p->next))
        ids.push_back(p->id);
    return ids;
}

// Head, tail, back links and end links agree.
template <class T>
::testing::AssertionResult Consistent(const CLinkedList<T>& list)
{
    // Exactly one of head and tail being null means an empty list was half cleared or a non-empty
    // one lost an end.
    if (!list.head != !list.tail)
        return ::testing::AssertionFailure() << "head and tail disagree on emptiness";
    if (list.head && list.head->prev)
        return ::testing::AssertionFailure() << "head has a predecessor";
    if (list.tail && list.tail->next)
        return ::testing::AssertionFailure() << "tail has a successor";
    T* last = nullptr;
    // A null cursor is allowed; a non-null one must be met on the forward walk, or it points at an
    // item that has left the list.
    bool cursorFound = list.cursor == nullptr;
    for (T* p = list.head; p; p = static_cast<T*>(p->next)) {
        // Each item's prev must be the item visited just before it, so a walk of 1,2,3 checks that
        // 1 has no prev, 2's prev is 1 and 3's prev is 2.
        if (static_cast<T*>(p->prev) != last)
            return ::testing::AssertionFailure() << "broken back link at " << p->id;
        if (p == list.cursor)
            cursorFound = true;
        last = p;
    }
    // The last item reached by next links must be tail, which catches a tail left on a removed
    // item or a chain cut short.
    if (last != list.tail)
        return ::testing::AssertionFailure() << "tail is not the last item";
    if (!cursorFound)
        return ::testing::AssertionFailure() << "cursor is not an item of the list";
    return ::testing::AssertionSuccess();
}

// Allocates each item with new and appends it with AddItem, returning the raw pointers so tests
// can aim at a given position; a default-constructed list deletes what it still holds when
// destroyed, as OtherItemShapes shows.
template <class T>
std::vector<T*> Fill(CLinkedList<T>& list, std::initializer_list<int> ids)
{
    std::vector<T*> items;
    for (int id : ids) {
        items.push_back(new T(id));
        list.AddItem(items.back());
    }
    return items;
}

class CLinkedListTest : public ::testing::Test {
protected:
    // Clears the destruction log so entries from an earlier test never reach this test's
    // expectations.
    void SetUp() override { g_destroyed.clear(); }
};

}  // namespace

// Fixes CLLObject at four pointer-sized words, the parts named in the message, so adding a field
// breaks the build here.
static_assert(sizeof(CLLObject) == 4 * sizeof(void*), "virtual table, prev, next, the list that links it");
// Lists can be neither copy-constructed nor copy-assigned, so two list objects never share one
// head, tail and cursor.
static_assert(!std::is_copy_constructible_v<CLinkedList<Item>> && !std::is_copy_assignable_v<CLinkedList<Item>>);

// A null item is refused and leaves the list untouched; each accepted item goes to the tail and
// becomes the cursor, so after adding 1 then 2 the order is 1,2 and the cursor is 2.
TEST_F(CLinkedListTest, AddItem)
{
    CLinkedList<Item> list;
    EXPECT_FALSE(list.AddItem(nullptr));
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    Item* a = new Item(1);
    EXPECT_TRUE(list.AddItem(a));
    EXPECT_EQ(list.head, a);
    EXPECT_EQ(list.tail, a);
    EXPECT_EQ(list.cursor, a);
    Item* b = new Item(2);
    list.AddItem(b);
    EXPECT_EQ(list.cursor, b);
    EXPECT_FALSE(list.AddItem(nullptr));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
    EXPECT_TRUE(Consistent(list));
}

TEST_F(CLinkedListTest, UnlinkByPosition)
{
    struct Case {
        const char* what;
        std::initializer_list<int> ids;
        int removeIndex;
        std::vector<int> left;
        int cursorId;  // -1: null
    };
    // Removing moves the cursor to the successor: taking 2 from 1,2,3 leaves 1,3 with the cursor
    // on 3, while taking the tail leaves no successor and a null cursor even though 1,2 remain.
    const Case cases[] = {
        {"only item", {1}, 0, {}, -1},
        {"head", {1, 2, 3}, 0, {2, 3}, 2},
        {"middle", {1, 2, 3}, 1, {1, 3}, 3},
        {"tail", {1, 2, 3}, 2, {1, 2}, -1},
    };
    for (const Case& c : cases) {
        // via 0 removes at the cursor, via 1 removes by pointer, via 2 deletes at the cursor; all
        // three must leave the same items and the same cursor.
        for (int via = 0; via < 3; ++via) {
            CLinkedList<Item> list;
            std::vector<Item*> items = Fill(list, c.ids);
            Item* target = items[c.removeIndex];
            const int targetId = target->id;
            // The previous round's list destructor and delete logged ids, so the log is cleared
            // right before the step measured here.
            g_destroyed.clear();
            if (via == 0) {
                list.cursor = target;
                EXPECT_EQ(list.RemoveCurrent(), target) << c.what;
            } else if (via == 1) {
                EXPECT_TRUE(list.RemoveItem(target)) << c.what;
            } else {
                list.cursor = target;
                EXPECT_TRUE(list.DeleteCurrent()) << c.what;
                EXPECT_EQ(g_destroyed, std::vector<int>{targetId}) << c.what;
            }
            EXPECT_EQ(Ids(list), c.left) << c.what << " via " << via;
            EXPECT_EQ(list.cursor ? list.cursor->id : -1, c.cursorId) << c.what << " via " << via;
            EXPECT_TRUE(Consistent(list)) << c.what << " via " << via;
            // Removing only unlinks: the item's links are reset and it is not destroyed, so the
            // test deletes it, since the list no longer holds it.
            if (via != 2) {
                EXPECT_EQ(target->prev, nullptr);
                EXPECT_EQ(target->next, nullptr);
                EXPECT_TRUE(g_destroyed.empty()) << "removing does not delete";
                delete target;
            }
        }
    }
}

// Calls on an empty list, and at a null cursor of a non-empty one, return null or false and change
// nothing; ReleaseList on an empty list is allowed.
TEST_F(CLinkedListTest, EmptyAndNullCursor)
{
    CLinkedList<Item> list;
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_FALSE(list.DeleteCurrent());
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.GetItem(CLinkedList<Item>::kHead), nullptr);
    list.ReleaseList();
    Fill(list, {1, 2});
    list.cursor = nullptr;
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_FALSE(list.DeleteCurrent());
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
    EXPECT_FALSE(list.RemoveItem(nullptr));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
}

TEST_F(CLinkedListTest, GetItemIndexes)
{
    CLinkedList<Item> list;
    std::vector<Item*> items = Fill(list, {10, 11, 12});
    struct Case {
        unsigned index;
        int cursorBefore;  // index into items
        int wantId;        // -1: null
        int cursorAfterId; // -1: null
    };
    // Ordinary indexes count from the head and move the cursor to the item found, or to null once
    // the index runs past the tail. Per the table, 0x20000000 gives the head, 0x40000000 the tail
    // and 0x80000000 the cursor's own item, none of them moving the cursor, while 0x80000001
    // counts as an ordinary index.
    const Case cases[] = {
        {0, 2, 10, 10},
        {1, 0, 11, 11},
        {2, 0, 12, 12},
        {3, 0, -1, -1},
        {1000, 1, -1, -1},
        {0x20000000u, 1, 10, 11},
        {0x40000000u, 1, 12, 11},
        {0x80000000u, 1, 11, 11},
        {0x80000001u, 1, -1, -1},  // not special: steps off the tail
    };
    for (const Case& c : cases) {
        // GetItem can move the cursor, so each case sets it again before the call.
        list.cursor = items[c.cursorBefore];
        Item* got = list.GetItem(c.index);
        EXPECT_EQ(got ? got->id : -1, c.wantId) << std::hex << c.index;
        EXPECT_EQ(list.cursor ? list.cursor->id : -1, c.cursorAfterId) << std::hex << c.index;
    }
}

// An owning list deletes what it holds when destroyed, tail first, so 1,2,3 log as 3,2,1; a list
// built with false deletes nothing, and the test frees its items.
TEST_F(CLinkedListTest, Ownership)
{
    {
        CLinkedList<Item> owning(true);
        Fill(owning, {1, 2, 3});
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{3, 2, 1})) << "deleted from the tail backwards, once each";

    g_destroyed.clear();
    std::vector<Item*> kept;
    {
        CLinkedList<Item> linking(false);
        kept = Fill(linking, {4, 5});
    }
    EXPECT_TRUE(g_destroyed.empty());
    for (Item* p : kept)
        delete p;

    g_destroyed.clear();
    CLinkedList<Item> linking(false);
    Fill(linking, {6, 7});
    linking.ReleaseList();
    EXPECT_EQ(g_destroyed, (std::vector<int>{7, 6})) << "ReleaseList deletes whatever the owns flag says";
    EXPECT_EQ(linking.head, nullptr);
    EXPECT_EQ(linking.tail, nullptr);
    EXPECT_EQ(linking.cursor, nullptr);
}

TEST_F(CLinkedListTest, OtherItemShapes)
{
    {
        CLinkedList<SecondBaseItem> list;
        std::vector<SecondBaseItem*> items = Fill(list, {1, 2, 3});
        // The CLLObject base address differs from the item's own address, confirming the layout
        // this block relies on.
        EXPECT_NE(static_cast<void*>(static_cast<CLLObject*>(items[0])), static_cast<void*>(items[0]));
        EXPECT_TRUE(list.RemoveItem(items[1]));
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
        EXPECT_EQ(list.GetItem(1), items[2]);
        // pickData[2] still holds its initial 3.0, so the pointer GetItem returns points at the
        // whole item, not at its CLLObject part.
        EXPECT_EQ(list.GetItem(1)->pickData[2], 3.0);
        EXPECT_TRUE(Consistent(list));
        // Re-adding 2 puts it at the tail, giving 1,3,2; deleting 1 at the cursor logs 1, and the
        // destructor then frees 2 and 3 tail first, so the log reads 1,2,3.
        list.AddItem(items[1]);
        list.cursor = items[0];
        EXPECT_TRUE(list.DeleteCurrent());
        EXPECT_EQ(g_destroyed, std::vector<int>{1});
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 2, 3}));

    g_destroyed.clear();
    {
        CLinkedList<OwnLinksItem> list;
        std::vector<OwnLinksItem*> items = Fill(list, {1, 2, 3});
        // DeleteItem frees the head 1; the list destructor later deletes 3 and 2 tail first, so
        // the log reads 1,3,2.
        EXPECT_TRUE(list.DeleteItem(items[0]));
        EXPECT_EQ(Ids(list), (std::vector<int>{2, 3}));
        EXPECT_TRUE(Consistent(list));
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 3, 2}));
}

TEST_F(CLinkedListTest, CopiedItemStartsUnlinked)
{
    CLinkedList<Item> list;
    std::vector<Item*> items = Fill(list, {1, 2, 3});
    // A copy-constructed item starts with no links, so it is not part of the list its source
    // belongs to.
    Item copy(*items[1]);
    EXPECT_EQ(copy.prev, nullptr);
    EXPECT_EQ(copy.next, nullptr);
    *items[1] = *items[0];  // assignment keeps the target's own place
    // Only the id was copied, so the list still reads three items and its links stay consistent.
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 1, 3}));
    EXPECT_TRUE(Consistent(list));
    copy.id = 99;  // its destructor logs 99
}

// RemoveItem and DeleteItem refuse a loose item and another list's items at its head, tail and
// middle and next to its ends, leaving both lists, this cursor and the log as they were.
TEST_F(CLinkedListTest, ForeignItemsAreRefused)
{
    CLinkedList<Item> list;
    std::vector<Item*> items = Fill(list, {1, 2, 3});
    CLinkedList<Item> other;
    std::vector<Item*> others = Fill(other, {7, 8, 9, 10, 11});
    Item loose(50);

    struct Case {
        const char* what;
        Item* item;
    };
    const Case cases[] = {
        {"unlinked item", &loose},
        {"head of another list", others[0]},
        {"tail of another list", others[4]},
        {"middle of another list", others[2]},
        {"next to the head of another list", others[1]},
        {"next to the tail of another list", others[3]},
    };
    for (const Case& c : cases) {
        list.cursor = items[1];
        EXPECT_FALSE(list.RemoveItem(c.item)) << c.what;
        EXPECT_FALSE(list.DeleteItem(c.item)) << c.what;
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3})) << c.what;
        EXPECT_EQ(list.cursor, items[1]) << c.what;
        EXPECT_EQ(Ids(other), (std::vector<int>{7, 8, 9, 10, 11})) << c.what;
        EXPECT_TRUE(Consistent(list)) << c.what;
        EXPECT_TRUE(Consistent(other)) << c.what;
    }
    // The cursor stayed on this list's own item, so deleting at the cursor
    // frees that one and never the other list's.
    EXPECT_TRUE(list.DeleteCurrent());
    EXPECT_EQ(g_destroyed, (std::vector<int>{2}));
    EXPECT_EQ(Ids(other), (std::vector<int>{7, 8, 9, 10, 11}));
    g_destroyed.clear();
    CLinkedList<Item> empty;
    // An empty list also refuses an item it does not hold, and its cursor stays null.
    EXPECT_FALSE(empty.RemoveItem(&loose));
    EXPECT_EQ(empty.cursor, nullptr);
    EXPECT_TRUE(g_destroyed.empty());
    loose.id = -50;
}

// InsertAfter with null puts the item first, with an item puts it right after that one, and moves
// the cursor to the new item; inserting after the tail makes it the new tail.
TEST_F(CLinkedListTest, InsertAfterLinksAtThePlaceAskedAndOnlyAfterItsOwnItems)
{
    struct Case {
        const char* what;
        int afterIndex;  // -1: at the front
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"front", -1, {9, 1, 2}},
        {"middle", 0, {1, 9, 2}},
        {"after the tail", 1, {1, 2, 9}},
    };
    for (const Case& c : cases) {
        CLinkedList<Item> list;
        std::vector<Item*> items = Fill(list, {1, 2});
        Item* item = new Item(9);
        EXPECT_TRUE(list.InsertAfter(c.afterIndex < 0 ? nullptr : items[size_t(c.afterIndex)], item)) << c.what;
        EXPECT_EQ(Ids(list), c.ids) << c.what;
        EXPECT_EQ(list.cursor, item) << c.what;
        EXPECT_TRUE(Consistent(list)) << c.what;
        // Linked in: the list takes it back out as its own.
        EXPECT_TRUE(list.RemoveItem(item)) << c.what;
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 2})) << c.what;
        // Once removed, the item is no longer the list's, so the test deletes it.
        delete item;
    }
    CLinkedList<Item> list, other, empty;
    Fill(list, {1});
    std::vector<Item*> others = Fill(other, {7});
    Item loose(50);
    // A position that belongs to another list and a null item are both refused, and neither list
    // changes.
    EXPECT_FALSE(list.InsertAfter(others[0], &loose)) << "after another list's item";
    EXPECT_FALSE(list.InsertAfter(nullptr, nullptr));
    EXPECT_EQ(Ids(list), std::vector<int>{1});
    EXPECT_EQ(Ids(other), std::vector<int>{7});
    // On an empty list a null position makes the item both head and tail.
    EXPECT_TRUE(empty.InsertAfter(nullptr, &loose));
    EXPECT_EQ(empty.head, &loose);
    EXPECT_EQ(empty.tail, &loose);
    // loose lives on the stack, so it is taken out before the default-constructed empty list is
    // destroyed, since that list deletes what it still holds.
    EXPECT_TRUE(empty.RemoveItem(&loose));
    loose.id = -50;
}

namespace {

// Context WalkCallback gets through its first pointer: the list acted on, the other list for
// moves, the ids seen, and one action taken when the item with id on is reached; result is
// returned for that item only, and alsoId names the item kDeleteOther deletes.
struct WalkLog {
    CLinkedList<Item>* list;
    CLinkedList<Item>* other;
    std::vector<int> seen;
    int action = 0;  // what to do when the item with id `on` comes
    int on = -1;
    int result = 0;
    int alsoId = -1;
};

// Linear search from the head; returns null when no item has the id.
Item* Find(CLinkedList<Item>& list, int id)
{
    for (Item* p = list.head; p; p = static_cast<Item*>(p->next))
        if (p->id == id)
            return p;
    return nullptr;
}

enum Action { kNothing, kDeleteItem, kRemoveAndDelete, kCursorThenDelete, kBareDeleteCurrent, kDeleteOther, kMoveToOther, kRelease };

// Logs every visited item and, on the item matching on, performs the chosen action once and
// returns result; every other item returns 0, which lets the walk go on. The check on b shows that
// WalkList passes its second pointer through unchanged.
int WalkCallback(Item* item, void* a, void* b)
{
    WalkLog* log = static_cast<WalkLog*>(a);
    EXPECT_EQ(b, &log->seen);
    log->seen.push_back(item->id);
    if (item->id != log->on)
        return 0;
    log->on = -1;  // act once
    CLinkedList<Item>& list = *log->list;
    switch (log->action) {
    case kDeleteItem: EXPECT_TRUE(list.DeleteItem(item)); break;
    case kRemoveAndDelete: EXPECT_TRUE(list.RemoveItem(item)); delete item; break;
    case kCursorThenDelete: list.cursor = item; EXPECT_TRUE(list.DeleteCurrent()); break;
    case kBareDeleteCurrent: EXPECT_TRUE(list.DeleteCurrent()); break;  // the cursor stands on the successor
    case kDeleteOther: EXPECT_TRUE(list.DeleteItem(Find(list, log->alsoId))); break;
    case kMoveToOther: EXPECT_TRUE(list.RemoveItem(item)); log->other->AddItem(item); break;
    case kRelease: list.ReleaseList(); break;
    }
    return log->result;
}

}  // namespace

TEST_F(CLinkedListTest, WalkResultsAndChangesDuringAWalk)
{
    struct Case {
        const char* what;
        int action, on, result, alsoId;
        std::vector<int> seen, left, deleted;
    };
    // A result of 1 stops after that item; deleting the visited item or an earlier one lets the
    // walk go on with the successor; a later deleted item is never visited; result 2 after moving
    // an item away restarts from the head, so moving 3 gives 1,2,3 then 1,2,4; releasing ends the
    // walk with 4,3,2,1 deleted.
    const Case cases[] = {
        {"continue", kNothing, -1, 0, -1, {1, 2, 3, 4}, {1, 2, 3, 4}, {}},
        {"stop", kNothing, 2, 1, -1, {1, 2}, {1, 2, 3, 4}, {}},
        {"delete own item by DeleteItem", kDeleteItem, 2, 0, -1, {1, 2, 3, 4}, {1, 3, 4}, {2}},
        {"delete own item by RemoveItem and delete", kRemoveAndDelete, 2, 0, -1, {1, 2, 3, 4}, {1, 3, 4}, {2}},
        {"delete own item through the cursor", kCursorThenDelete, 3, 0, -1, {1, 2, 3, 4}, {1, 2, 4}, {3}},
        {"delete the tail's own item", kDeleteItem, 4, 0, -1, {1, 2, 3, 4}, {1, 2, 3}, {4}},
        {"bare DeleteCurrent frees the successor, which is then not visited", kBareDeleteCurrent, 2, 0, -1, {1, 2, 4}, {1, 2, 4}, {3}},
        {"delete a later item", kDeleteOther, 1, 0, 3, {1, 2, 4}, {1, 2, 4}, {3}},
        {"delete an earlier item", kDeleteOther, 3, 0, 1, {1, 2, 3, 4}, {2, 3, 4}, {1}},
        {"move own item away and restart", kMoveToOther, 1, 2, -1, {1, 2, 3, 4}, {2, 3, 4}, {}},
        {"move a middle item away and restart", kMoveToOther, 3, 2, -1, {1, 2, 3, 1, 2, 4}, {1, 2, 4}, {}},
        {"release the whole list", kRelease, 2, 0, -1, {1, 2}, {}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        g_destroyed.clear();
        CLinkedList<Item> list;
        CLinkedList<Item> other;
        Fill(list, {1, 2, 3, 4});
        // Fields are filled in declaration order, with action, on, result and alsoId taken from
        // the case.
        WalkLog log{&list, &other, {}, c.action, c.on, c.result, c.alsoId};
        list.WalkList(WalkCallback, &log, &log.seen);
        EXPECT_EQ(log.seen, c.seen) << c.what;
        EXPECT_EQ(Ids(list), c.left) << c.what;
        // The log is read before the loop body ends, so items freed afterwards by the two list
        // destructors are not counted.
        EXPECT_EQ(g_destroyed, c.deleted) << c.what;
        EXPECT_TRUE(Consistent(list)) << c.what;
    }
}

// Walking an empty list or passing a null callback calls nothing; a full walk over one item leaves
// the cursor null.
TEST_F(CLinkedListTest, WalkOfNothing)
{
    CLinkedList<Item> list;
    // action defaults to kNothing, so no other list is needed here.
    WalkLog log{&list, nullptr, {}};
    list.WalkList(WalkCallback, &log, &log.seen);
    EXPECT_TRUE(log.seen.empty());
    Fill(list, {1});
    list.WalkList(nullptr, &log, &log.seen);
    EXPECT_TRUE(log.seen.empty());
    list.WalkList(WalkCallback, &log, &log.seen);
    EXPECT_EQ(log.seen, std::vector<int>{1});
    EXPECT_EQ(list.cursor, nullptr);
}

namespace {

// Shared by both callbacks: the list walked and the ids each walk visited.
struct Nested {
    CLinkedList<Item>* list;
    std::vector<int> outer;
    std::vector<int> inner;
};

// Inner walk callback: deletes item 3 when it reaches it and always lets the walk continue.
int InnerDeletesThree(Item* item, void* a, void*)
{
    Nested* n = static_cast<Nested*>(a);
    n->inner.push_back(item->id);
    if (item->id == 3)
        n->list->DeleteItem(item);
    return 0;
}

// Outer walk callback: on item 2 it runs a full inner walk of the same list, during which item 3,
// the outer walk's next item, is deleted.
int OuterRunsInnerOnTwo(Item* item, void* a, void*)
{
    Nested* n = static_cast<Nested*>(a);
    n->outer.push_back(item->id);
    if (item->id == 2)
        n->list->WalkList(InnerDeletesThree, n, nullptr);
    return 0;
}

}  // namespace

// The outer walk must step over the deleted 3 and go on to 4, so outer reads 1,2,4 while inner saw
// all four.
TEST_F(CLinkedListTest, NestedWalkKeepsTheOuterSuccessor)
{
    CLinkedList<Item> list;
    Fill(list, {1, 2, 3, 4});
    Nested n{&list, {}, {}};
    list.WalkList(OuterRunsInnerOnTwo, &n, nullptr);
    EXPECT_EQ(n.inner, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(n.outer, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 4}));
}

namespace {

// The ids met walking forwards from the head, and backwards from the tail,
// stopping after `limit` steps: a cut or circular list shows as a walk that
// differs from the other way round or runs past the limit.
template <class T>
std::vector<int> BoundedIds(const CLinkedList<T>& list, bool backwards, size_t limit = 16)
{
    std::vector<int> ids;
    // ids.size() <= limit lets up to limit + 1 ids through, so a looping list yields more than the
    // expected three and fails the compare instead of hanging.
    for (T* p = backwards ? list.tail : list.head; p && ids.size() <= limit;
         p = static_cast<T*>(backwards ? p->prev : p->next))
        ids.push_back(p->id);
    // Reversed so the backward walk compares against the same head-to-tail order as the forward
    // one.
    if (backwards)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

int CountVisits(Item*, void* a, void*)
{
    int* visits = static_cast<int*>(a);
    return ++*visits > 16 ? 1 : 0;  // a walk past 16 never ends on its own
}

}  // namespace

// An item is in one list at a time: adding or inserting an item that a list
// already holds (another list, or the same list a second time) is refused,
// and both lists stay whole, every walk of them ending.
TEST_F(CLinkedListTest, AnItemAListAlreadyHoldsIsRefused)
{
    // The four ways to offer an item: append, insert at the front, and insert after the head or
    // after the tail.
    enum How { kAdd, kInsertAtFront, kInsertAfterHead, kInsertAfterTail };
    struct Case {
        const char* what;
        bool fromOther;  // the item is the other list's, else this list's own
        int index;       // which of its items
    };
    const Case cases[] = {
        {"head of another list", true, 0},   {"middle of another list", true, 1},
        {"tail of another list", true, 2},   {"own head again", false, 0},
        {"own middle again", false, 1},      {"own tail again", false, 2},
    };
    for (const Case& c : cases) {
        // Each of the six held items is offered in each of the four ways, 24 rounds, each on fresh
        // lists.
        for (How how : {kAdd, kInsertAtFront, kInsertAfterHead, kInsertAfterTail}) {
            SCOPED_TRACE(std::string(c.what) + ", way " + std::to_string(int(how)));
            g_destroyed.clear();
            CLinkedList<Item> list, other;
            std::vector<Item*> items = Fill(list, {1, 2, 3});
            std::vector<Item*> others = Fill(other, {7, 8, 9});
            Item* item = (c.fromOther ? others : items)[size_t(c.index)];
            // Cursors sit on the middle items so the test can see that a refused call moves
            // neither.
            list.cursor = items[1];
            other.cursor = others[1];
            bool taken = false;
            switch (how) {
            case kAdd: taken = list.AddItem(item); break;
            case kInsertAtFront: taken = list.InsertAfter(nullptr, item); break;
            case kInsertAfterHead: taken = list.InsertAfter(items[0], item); break;
            case kInsertAfterTail: taken = list.InsertAfter(items[2], item); break;
            }
            EXPECT_FALSE(taken);
            for (bool backwards : {false, true}) {
                EXPECT_EQ(BoundedIds(list, backwards), (std::vector<int>{1, 2, 3}));
                EXPECT_EQ(BoundedIds(other, backwards), (std::vector<int>{7, 8, 9}));
            }
            EXPECT_EQ(list.cursor, items[1]);
            EXPECT_EQ(other.cursor, others[1]);
            // Each list must visit exactly three items; CountVisits stops a walk at its 17th step,
            // so a loop shows as a count above 3 instead of hanging.
            int visits = 0;
            list.WalkList(CountVisits, &visits, nullptr);
            EXPECT_EQ(visits, 3);
            visits = 0;
            other.WalkList(CountVisits, &visits, nullptr);
            EXPECT_EQ(visits, 3);
            // Still its own list's: removed from there, it is taken.
            EXPECT_TRUE((c.fromOther ? other : list).RemoveItem(item));
            // Added after its removal, the item lands at this list's tail.
            EXPECT_TRUE(list.AddItem(item));
            EXPECT_EQ(list.tail, item);
            EXPECT_TRUE(Consistent(list));
            EXPECT_TRUE(Consistent(other));
            EXPECT_TRUE(g_destroyed.empty());
        }
    }
}

// A list of items owned elsewhere lets them all go at once, each free to be
// listed again, without deleting one.
TEST_F(CLinkedListTest, UnlinkAllLeavesEveryItemFreeToBeListedAgain)
{
    // The unique_ptrs own the items and the list is built with false, so only the vector frees
    // them; the list is declared after the vector and so is destroyed first.
    std::vector<std::unique_ptr<Item>> owned;
    CLinkedList<Item> list(false);
    for (int id : {1, 2, 3}) {
        owned.push_back(std::make_unique<Item>(id));
        list.AddItem(owned.back().get());
    }
    // UnlinkAll empties the list and resets every item's links without deleting any item.
    list.UnlinkAll();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    for (const auto& item : owned) {
        EXPECT_EQ(item->prev, nullptr);
        EXPECT_EQ(item->next, nullptr);
    }
    // Re-adding in the order 3,1,2 shows each item is accepted again.
    for (int i : {2, 0, 1})
        EXPECT_TRUE(list.AddItem(owned[size_t(i)].get()));
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(Consistent(list));
    list.UnlinkAll();
    EXPECT_TRUE(g_destroyed.empty());
}

#pragma once
// Doubly linked list whose links live in the items, with one built-in cursor.
// T reaches its links as its own `prev`, `next` and `inList` members
// (CLLObject's, or a class's own ones); items are deleted through T's virtual
// destructor, so an item made by the other module is freed by its own class.
// Every item records the list that links it, so a list refuses an item that
// is not its own in constant time, however long either list is; and an item
// is in one list at a time: adding one that a list (this one or another)
// already links is refused, since relinking it would cut that list and could
// make a walk that never ends.
//
// Walks: WalkList remembers the successor of the item it hands to the
// callback, and every unlink keeps that remembered successor valid. So a
// callback may remove or delete any item (its own through DeleteItem or
// RemoveItem, or the cursor's through DeleteCurrent) without the walk
// touching freed memory or skipping an item that is still in the list.

template <class T>
class CLinkedList {
public:
    typedef int (*WalkCallback)(T* item, void* a, void* b);

    // Special GetItem indexes.
    static constexpr unsigned kHead = 0x20000000u;
    static constexpr unsigned kTail = 0x40000000u;
    static constexpr unsigned kCursor = 0x80000000u;

    explicit CLinkedList(bool ownsItems = true) : owns(ownsItems) {}
    ~CLinkedList()
    {
        if (owns)
            ReleaseList();
    }
    CLinkedList(const CLinkedList&) = delete;
    CLinkedList& operator=(const CLinkedList&) = delete;

    // Appends item; false, with nothing changed, for a null item or one that
    // a list already links (remove it from there first).
    bool AddItem(T* item)
    {
        if (!item || item->inList)
            return false;
        item->prev = tail;
        item->next = nullptr;
        item->inList = this;
        if (tail)
            tail->next = item;
        else
            head = item;
        tail = item;
        cursor = item;
        return true;
    }

    // Links item directly after `after`, an item of this list (at the front
    // when after is null); the cursor moves to item. False for a null item,
    // an item that a list already links, or an `after` of another list.
    bool InsertAfter(T* after, T* item)
    {
        if (!item || item->inList || (after && after->inList != this))
            return false;
        T* before = after;
        T* behind = after ? Next(after) : head;
        item->prev = before;
        item->next = behind;
        item->inList = this;
        if (before)
            before->next = item;
        else
            head = item;
        if (behind)
            behind->prev = item;
        else
            tail = item;
        cursor = item;
        return true;
    }

    // Unlinks item without deleting it; the cursor moves to its successor.
    // An item that is not linked into this list is refused and the list is
    // left as it was.
    bool RemoveItem(T* item)
    {
        if (!item) {
            cursor = nullptr;
            return false;
        }
        if (!head || !IsLinkedHere(item))
            return false;
        cursor = item;
        Unlink(item);
        return true;
    }

    // Unlinks and deletes item; false (nothing deleted) when it is not here.
    bool DeleteItem(T* item)
    {
        if (!RemoveItem(item))
            return false;
        delete item;
        return true;
    }

    T* RemoveCurrent()
    {
        if (!head || !cursor)
            return nullptr;
        T* item = cursor;
        Unlink(item);
        return item;
    }

    bool DeleteCurrent()
    {
        T* item = RemoveCurrent();
        if (!item)
            return false;
        delete item;
        return true;
    }

    // Unlinks every item without deleting it, so that each can be added to a
    // list again: for a list that links items owned elsewhere.
    void UnlinkAll()
    {
        for (WalkFrame* f = walks; f; f = f->outer)
            f->next = nullptr;
        T* item = head;
        head = tail = cursor = nullptr;
        while (item) {
            T* after = Next(item);
            item->prev = item->next = nullptr;
            item->inList = nullptr;
            item = after;
        }
    }

    // Deletes every item, from the tail backwards, whatever the owns flag says.
    void ReleaseList()
    {
        if (!head)
            return;
        T* item = tail;
        head = tail = cursor = nullptr;
        for (WalkFrame* f = walks; f; f = f->outer)
            f->next = nullptr;
        while (item) {
            T* before = Prev(item);
            item->prev = item->next = nullptr;
            item->inList = nullptr;
            delete item;
            item = before;
        }
    }

    T* GetItem(unsigned index)
    {
        if (!head)
            return nullptr;
        if (index == kHead)
            return head;
        if (index == kTail)
            return tail;
        if (index == kCursor)
            return cursor;
        cursor = head;
        while (index-- && cursor)
            cursor = Next(cursor);
        return cursor;
    }

    // Calls callback for the items in order. Its result 1 stops the walk, 2
    // restarts it from the current head, anything else goes on.
    void WalkList(WalkCallback callback, void* a, void* b)
    {
        if (!callback || !head)
            return;
        WalkFrame frame{nullptr, walks};
        walks = &frame;
        cursor = head;
        T* item = head;
        while (item) {
            frame.next = head ? Next(item) : nullptr;
            cursor = frame.next;
            const int result = callback(item, a, b);
            if (result == 1)
                break;
            if (result == 2) {
                frame.next = head;
                cursor = head;
            }
            item = frame.next;
        }
        walks = frame.outer;
    }

    // True while a WalkList of this list is running.
    bool IsWalking() const { return walks != nullptr; }

    bool owns;
    T* head = nullptr;
    T* tail = nullptr;
    T* cursor = nullptr;

private:
    // The successor remembered by a running walk; walks of the same list may
    // nest, each frame lives on its WalkList call's stack.
    struct WalkFrame {
        T* next;
        WalkFrame* outer;
    };
    WalkFrame* walks = nullptr;

    static T* Next(T* item) { return static_cast<T*>(item->next); }
    static T* Prev(T* item) { return static_cast<T*>(item->prev); }

    // Whether item is linked into this list: the list it records, and
    // neighbours (or ends) that link back to it.
    bool IsLinkedHere(T* item) const
    {
        if (item->inList != this)
            return false;
        T* before = Prev(item);
        T* after = Next(item);
        if (before ? Next(before) != item : head != item)
            return false;
        return after ? Prev(after) == item : tail == item;
    }

    // Unlinks c by position; the cursor moves to c's successor.
    void Unlink(T* c)
    {
        T* before = Prev(c);
        T* after = Next(c);
        for (WalkFrame* f = walks; f; f = f->outer)
            if (f->next == c)
                f->next = after;
        if (!before && !after) {
            head = tail = cursor = nullptr;
        } else if (!after) {
            tail = before;
            tail->next = nullptr;
            cursor = nullptr;
        } else if (!before) {
            head = after;
            head->prev = nullptr;
            cursor = head;
        } else {
            after->prev = c->prev;
            before->next = c->next;
            cursor = after;
        }
        c->prev = nullptr;
        c->next = nullptr;
        c->inList = nullptr;
    }
};

#pragma once
// Base of every item kept in a CLinkedList: the links live in the item itself,
// with the list the item is linked into, so that a list knows its own items
// at once. Membership is never copied: a copied item starts unlinked, and
// assigning one item to another keeps the target's own place in its list.

class CLLObject {
public:
    CLLObject() = default;
    CLLObject(const CLLObject&) : prev(nullptr), next(nullptr), inList(nullptr) {}
    CLLObject& operator=(const CLLObject&) { return *this; }
    virtual ~CLLObject() = default;

    CLLObject* prev = nullptr;  // previous item, null at the head or when unlinked
    CLLObject* next = nullptr;  // next item, null at the tail or when unlinked
    const void* inList = nullptr;  // the list that links it, null when unlinked
};

#pragma once
// Entity keys that the games and their tools read as one setting under two
// or more names ("angle" and "angles" both set a facing; a light tool takes
// "light" or "_light"). An entity that gives one of them gives the setting:
// a definition's default for another written beside it would override it,
// for the games read an entity's keys in order and the last one counts.
#include "foundation/CLinkedList.h"

class CObjProp;

// Whether keys give a value (not empty) under a name that stands in for key;
// names compare without case.
bool KeyGivenAnotherWay(CLinkedList<CObjProp>* keys, const char* key);
// Each group of names that stand in for one another, for the walk of every
// definition; a null group ends the list.
const char* const* const* StandInKeyGroups();

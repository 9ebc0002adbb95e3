#pragma once
// The document's objects in the document's own order: as they came into it
// (read from a file or made), whatever is selected. A document hands out
// object numbers from one counter as objects come in, and every edit, undo
// and redo keeps an object's number, so that order is the order of the
// numbers; the selection only moves objects between its two lists. The
// files the game writes from a map (its text, its textures) follow it, so
// they depend on the map alone: a box selection, a deselect or a move there
// and back writes the same bytes.
#include <vector>

class COrvexDoc;
class CMapObject;

// Objects of one number (a damaged file) keep the order of the lists.
std::vector<CMapObject*> QuakeObjectsInDocumentOrder(COrvexDoc* doc);

#pragma once
// The two solid-geometry tools of the brush menu: Carve subtracts the
// selected brushes from every unselected brush they reach into; Hollow
// replaces each selected brush by walls of a given thickness. Both build on
// splitting a brush by a plane and record their own undo actions.
#include <vector>

#include "foundation/CLinkedList.h"

class CMapObject;
class COrvexDoc;
class CQBrush;

// The two commands; they read the document's selection and report problems
// in message boxes.
void CSG_Carve(COrvexDoc* doc);
void CSG_Hollow(COrvexDoc* doc);
// The Hollow... command: asks for the depth, then hollows.
void CSG_HollowCommand(COrvexDoc* doc);
// The depth Hollow uses, kept while the plug-in is loaded (16 at first).
int CSG_GetHollowDepth();
void CSG_SetHollowDepth(int depth);

// Brushes among candidates whose bounds reach strictly into some cutter's,
// in candidate order, each once.
void CSG_GatherTouchingBrushes(std::vector<CQBrush*>& out, CLinkedList<CMapObject>* cutters,
                               CLinkedList<CMapObject>* candidates);
// The pieces of brush left outside all cutters (new brushes, the caller's).
void CSG_CarveBrush(std::vector<CQBrush*>& out, CQBrush* brush, CLinkedList<CMapObject>* cutters);
// The pieces of piece outside one cutter (new brushes, the caller's).
void CSG_SubtractBrush(CQBrush* piece, std::vector<CQBrush*>& out, CQBrush* cutter);

// Keeps the entities' owned lists in step after objects were replaced:
// every UID of removed leaves the list that holds it, and every object of
// added that names an owner joins that owner's list.
void CSG_RelinkOwners(COrvexDoc* doc, const std::vector<int>& removed, const std::vector<CMapObject*>& added);

#pragma once
// The tree at the bottom of the properties panel: the groups of one document
// under "Objects/Groups", each object under its owner's item (a door's
// brushes under the door), else under its group's item, else under the
// root. A click on an icon hides or shows, a right click selects (with Ctrl
// it toggles), labels are renamed in place, and Delete dissolves the chosen
// group. Objects and groups keep the handle of their own item; the tree owns
// none of them. It serves only its own document: handles it did not make are
// ignored, and the handles of a document it leaves are cleared.
#include <QTreeWidget>
#include <unordered_set>

#include "editor/model/IObjectTree.h"

class COrvexDoc;
class CMapObject;
class CObjectGroup;
class IPropertyPanel;

class CObjGroupTree : public QTreeWidget, public IObjectTree {
public:
    static constexpr const char* kRootText = "Objects/Groups";
    // Images of the panel's tree bitmap.
    static constexpr int kImageHidden = 2, kImageVisible = 3, kImageRoot = 4;

    explicit CObjGroupTree(QWidget* parent = nullptr);

    // The panel told of selection changes made here (null: none).
    void SetPanel(IPropertyPanel* panel) { m_panel = panel; }
    // Binds the tree to doc (null: none) and empties it; the document left
    // loses its item handles. BuildTree fills it.
    void SetDocument(COrvexDoc* doc);
    COrvexDoc* Document() const { return m_pDoc; }
    // Empties the tree without touching the document, which is going.
    void ForgetDocument();

    void BuildTree();
    QTreeWidgetItem* Root() const { return m_root; }
    // Depth first below parent (null: the whole tree), each child before its
    // own children; never the root. Null when no item holds uid.
    QTreeWidgetItem* FindItemByUID(int uid, QTreeWidgetItem* parent) const;
    // Makes the item of uid the selected one; nothing when there is none.
    void SelectObjectItem(int uid);
    void DeleteSelectedGroup();

    // --- IObjectTree
    void AddObject(COrvexDoc* doc, CMapObject* object) override;
    void AddGroup(COrvexDoc* doc, CObjectGroup* group) override;
    void DeleteItem(HTREEITEM item) override;
    void SetItemState(HTREEITEM item, int image, const char* text) override;
    void ShowCollapsed(HTREEITEM item) override;
    void PlaceObject(COrvexDoc* doc, CMapObject* object) override;

    // The mouse actions, by item (the widget's handlers and tests use them).
    void OnClickIcon(QTreeWidgetItem* item);
    void OnRButtonDown(QTreeWidgetItem* item, bool ctrl);

    static int UIDOf(const QTreeWidgetItem* item);
    static int ImageOf(const QTreeWidgetItem* item);
    static QTreeWidgetItem* ItemOf(HTREEITEM handle) { return reinterpret_cast<QTreeWidgetItem*>(handle); }
    static HTREEITEM HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }
    QIcon ImageIcon(int image) const;
    // Where the item's icon is drawn, in viewport coordinates.
    QRect IconRect(QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // attach: a new top-level item joins the widget at once.
    QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const char* text, int image, int uid, bool attach = true);
    void SetImage(QTreeWidgetItem* item, int image);
    // The item an object's item goes under: its owner's, else its group's,
    // else the root; never except (an item on its way out).
    QTreeWidgetItem* ParentFor(CMapObject* object, const QTreeWidgetItem* except = nullptr);
    // Moves an existing item under parent, keeping its children.
    void MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* parent);
    // The items of the objects owner owns go under owner's item.
    void GatherOwned(CMapObject* owner);
    void ClearHandles(COrvexDoc* doc);
    void Forget(QTreeWidgetItem* item);
    bool OwnsHandle(HTREEITEM handle) const { return handle && m_items.count(ItemOf(handle)); }
    bool HandleMouse(QMouseEvent* event);
    void OnItemChanged(QTreeWidgetItem* item);
    void Refresh(QTreeWidgetItem* item);
    void AfterSelectionChange();

    COrvexDoc* m_pDoc = nullptr;
    IPropertyPanel* m_panel = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    std::unordered_set<QTreeWidgetItem*> m_items;
    QIcon m_icons[4];  // hidden, visible, root, any other image
    bool m_updating = false;
};

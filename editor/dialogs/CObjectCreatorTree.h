#pragma once
// The tree of the properties panel that lists its document's object
// creators under "Current Creation Type", as folders built from their menu
// paths (levels separated by "\n"). A click on a leaf makes that creator the
// document's current creation type. The tree only points to the creators,
// which the document owns: it is rebuilt whenever their list may change.
#include <QTreeWidget>

class COrvexDoc;
class CObjectCreator;

class CObjectCreatorTree : public QTreeWidget {
public:
    static constexpr const char* kRootText = "Current Creation Type";

    explicit CObjectCreatorTree(QWidget* parent = nullptr);

    // Rebuilds the tree for doc (null: only the root).
    void BuildTree(COrvexDoc* doc);
    COrvexDoc* Document() const { return m_pDoc; }
    QTreeWidgetItem* Root() const { return m_root; }

    // The first leaf below parent whose creator's menu path is name
    // (byte for byte), depth first, each child before its own children.
    QTreeWidgetItem* FindCreatorItem(const char* name, QTreeWidgetItem* parent) const;
    // The folder among parent's own children whose text is text.
    QTreeWidgetItem* FindFolderItem(const char* text, QTreeWidgetItem* parent) const;
    // Sorts item's children by their text, then each child's, recursively.
    void SortChildren(QTreeWidgetItem* item);

    static CObjectCreator* CreatorOf(const QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OnExpandButton(QTreeWidgetItem* item, const QPoint& pos) const;
    void OnItemExpanded(QTreeWidgetItem* item);
    void SelectCurrentCreator();

    QTreeWidgetItem* m_root = nullptr;
    COrvexDoc* m_pDoc = nullptr;
};

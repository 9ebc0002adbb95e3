#include "editor/dialogs/CObjectCreatorTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>
#include <cstring>

#include "editor/model/CObjectCreator.h"
#include "editor/model/COrvexDoc.h"

namespace {
constexpr int kCreatorRole = Qt::UserRole;

QString FromBytes(const CString& text) { return QString::fromUtf8(text.c_str(), text.GetLength()); }
}  // namespace

CObjectCreatorTree::CObjectCreatorTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    BuildTree(nullptr);
}

CObjectCreator* CObjectCreatorTree::CreatorOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<CObjectCreator*>(item->data(0, kCreatorRole).value<quintptr>()) : nullptr;
}

void CObjectCreatorTree::BuildTree(COrvexDoc* doc)
{
    clear();
    m_pDoc = doc;
    m_root = new QTreeWidgetItem(this, QStringList(kRootText));
    // The root is a caption: it cannot be chosen.
    m_root->setFlags(Qt::ItemIsEnabled);
    if (!doc)
        return;
    CLinkedList<CObjectCreator>* creators = doc->ObjectCreatorList();
    for (CObjectCreator* c = creators->head; c; c = static_cast<CObjectCreator*>(c->next)) {
        const char* name = c->GetMenuName();
        CString path = name ? name : "";
        QTreeWidgetItem* parent = m_root;
        int newline;
        while (!path.IsEmpty() && (newline = path.Find('\n')) >= 0) {
            const CString folder = path.Left(newline);
            path = path.Mid(newline + 1);
            // Only the parent's own children: a same-named folder elsewhere
            // in the tree is another folder.
            QTreeWidgetItem* item = FindFolderItem(folder, parent);
            if (!item)
                item = new QTreeWidgetItem(parent, QStringList(FromBytes(folder)));
            parent = item;
        }
        auto* leaf = new QTreeWidgetItem(parent, QStringList(FromBytes(path)));
        leaf->setData(0, kCreatorRole, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
    }
    SortChildren(m_root);
    // The creators' folders show at once.
    m_root->setExpanded(true);
    SelectCurrentCreator();
}

QTreeWidgetItem* CObjectCreatorTree::FindCreatorItem(const char* name, QTreeWidgetItem* parent) const
{
    if (!name || !parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (CObjectCreator* c = CreatorOf(child)) {
            const char* path = c->GetMenuName();
            if (path && std::strcmp(path, name) == 0)
                return child;
        }
        if (QTreeWidgetItem* found = FindCreatorItem(name, child))
            return found;
    }
    return nullptr;
}

QTreeWidgetItem* CObjectCreatorTree::FindFolderItem(const char* text, QTreeWidgetItem* parent) const
{
    if (!text || !parent)
        return nullptr;
    const QString wanted = QString::fromUtf8(text);
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!CreatorOf(child) && child->text(0) == wanted)
            return child;
    }
    return nullptr;
}

void CObjectCreatorTree::SortChildren(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Stable, so two leaves of the same name keep the creators' order.
    QList<QTreeWidgetItem*> children = item->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    });
    item->addChildren(children);
    for (QTreeWidgetItem* child : children)
        SortChildren(child);
}

void CObjectCreatorTree::SelectCurrentCreator()
{
    if (!m_pDoc || !m_pDoc->CurrentObjectCreator())
        return;
    const char* name = m_pDoc->CurrentObjectCreator()->GetMenuName();
    if (QTreeWidgetItem* leaf = FindCreatorItem(name ? name : "", m_root))
        setCurrentItem(leaf);
}

bool CObjectCreatorTree::OnExpandButton(QTreeWidgetItem* item, const QPoint& pos) const
{
    // The branch area, left of the item's own rectangle, holds the button.
    return item->childCount() > 0 && pos.x() < visualItemRect(item).left();
}

void CObjectCreatorTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (!item || item == m_root) {
        if (item && OnExpandButton(item, pos))
            QTreeWidget::mousePressEvent(event);
        else
            event->accept();
        return;
    }
    if (OnExpandButton(item, pos)) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    CObjectCreator* creator = CreatorOf(item);
    if (!creator) {
        event->accept();  // a folder's text: nothing
        return;
    }
    // The creator belongs to the tree's own document, so only that document
    // may take it.
    if (m_pDoc)
        m_pDoc->SetCurrentObjectCreator(creator);
    QTreeWidget::mousePressEvent(event);
}

void CObjectCreatorTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (item && item != m_root && OnExpandButton(item, pos)) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
}

void CObjectCreatorTree::OnItemExpanded(QTreeWidgetItem*) { SelectCurrentCreator(); }


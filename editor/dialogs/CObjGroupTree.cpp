#include "editor/dialogs/CObjGroupTree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <memory>
#include <unordered_map>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IPropertyPanel.h"

namespace {
constexpr int kUIDRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kEditViews = -129;

QString FromBytes(const char* text) { return QString::fromUtf8(text ? text : ""); }

template <class T>
T* Next(T* item)
{
    return static_cast<T*>(item->next);
}

// Deselects (or selects) through the object's top-most ancestor when it has
// one, so an owned brush acts as its owner does.
void PickThroughTop(COrvexDoc* doc, CMapObject* object, bool select)
{
    if (CPickObject* top = object->GetParent(false)) {
        if (select)
            top->Select(doc, object, false);
        else
            top->Deselect(doc, object, false);
    } else if (select) {
        object->OnSelect(doc, object);
    } else {
        object->OnDeselect(doc, object);
    }
}

QIcon DrawIcon(int image)
{
    // A hollow box for a hidden item, a filled one for a visible item, a
    // folder for the root.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (image) {
    case CObjGroupTree::kImageHidden:
        p.setPen(QColor(128, 128, 128));
        p.drawRect(3, 3, 9, 9);
        break;
    case CObjGroupTree::kImageVisible:
        p.setPen(Qt::black);
        p.setBrush(QColor(40, 160, 60));
        p.drawRect(3, 3, 9, 9);
        break;
    case CObjGroupTree::kImageRoot:
        p.setPen(Qt::black);
        p.setBrush(QColor(230, 200, 90));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}
}  // namespace

CObjGroupTree::CObjGroupTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setIconSize(QSize(16, 16));
    // Drawn once and shared by every item: a map has tens of thousands of
    // items, and a pixmap each cost more than the items themselves.
    m_icons[0] = DrawIcon(kImageHidden);
    m_icons[1] = DrawIcon(kImageVisible);
    m_icons[2] = DrawIcon(kImageRoot);
    m_icons[3] = DrawIcon(-1);  // any other image: an empty square
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    setEnabled(false);
}

QIcon CObjGroupTree::ImageIcon(int image) const
{
    switch (image) {
    case kImageHidden:
        return m_icons[0];
    case kImageVisible:
        return m_icons[1];
    case kImageRoot:
        return m_icons[2];
    default:
        return m_icons[3];
    }
}

int CObjGroupTree::UIDOf(const QTreeWidgetItem* item) { return item ? item->data(0, kUIDRole).toInt() : 0; }
int CObjGroupTree::ImageOf(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : -1; }

QTreeWidgetItem* CObjGroupTree::NewItem(QTreeWidgetItem* parent, const char* text, int image, int uid, bool attach)
{
    const bool was = m_updating;
    m_updating = true;
    auto* item = new QTreeWidgetItem(QStringList(FromBytes(text)));
    item->setData(0, kUIDRole, uid);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    SetImage(item, image);
    if (parent)
        parent->addChild(item);
    else if (attach)
        addTopLevelItem(item);
    m_items.insert(item);
    m_updating = was;
    return item;
}

void CObjGroupTree::SetImage(QTreeWidgetItem* item, int image)
{
    const bool was = m_updating;
    m_updating = true;
    item->setData(0, kImageRole, image);
    item->setIcon(0, ImageIcon(image));
    m_updating = was;
}

void CObjGroupTree::ClearHandles(COrvexDoc* doc)
{
    if (!doc)
        return;
    for (CObjectGroup* g = doc->GetObjectGroupList()->head; g; g = Next(g))
        g->SetTreeItem(nullptr);
    for (CMapObject* o = doc->GetObjectList()->head; o; o = Next(o))
        o->SetTreeItem(nullptr);
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = Next(o))
        o->SetTreeItem(nullptr);
}

void CObjGroupTree::SetDocument(COrvexDoc* doc)
{
    // The items go now, so no object of the document left may keep one.
    if (m_pDoc && m_pDoc != doc)
        ClearHandles(m_pDoc);
    m_pDoc = doc;
    m_updating = true;
    clear();
    m_updating = false;
    m_items.clear();
    m_root = nullptr;
    setEnabled(doc != nullptr);
}

void CObjGroupTree::ForgetDocument()
{
    m_pDoc = nullptr;
    SetDocument(nullptr);
}

QTreeWidgetItem* CObjGroupTree::ParentFor(CMapObject* object, const QTreeWidgetItem* except)
{
    if (object->GetOwnerUID() != -1)
        if (CMapObject* owner = m_pDoc->ObjectForUID(object->GetOwnerUID());
            owner && owner != object && OwnsHandle(owner->GetTreeItem()) && ItemOf(owner->GetTreeItem()) != except)
            return ItemOf(owner->GetTreeItem());
    CObjectGroup* group = object->GetGroupUID() != -1 ? m_pDoc->GroupForUID(object->GetGroupUID()) : nullptr;
    if (group && OwnsHandle(group->GetTreeItem()))
        return ItemOf(group->GetTreeItem());
    return m_root;
}

void CObjGroupTree::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* from = item->parent();
    if (!parent || from == parent)
        return;
    // An owner never goes below what it owns.
    for (QTreeWidgetItem* up = parent; up; up = up->parent())
        if (up == item)
            return;
    m_updating = true;
    if (from)
        from->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
    parent->addChild(item);
    m_updating = false;
}

void CObjGroupTree::GatherOwned(CMapObject* owner)
{
    auto* entity = dynamic_cast<CEntity*>(owner);
    if (!entity || entity->GetOwnedCount() < 1 || entity->GetUID() == -1 || !OwnsHandle(owner->GetTreeItem()))
        return;
    const int count = entity->GetOwnedCount();
    std::unique_ptr<CMapObject*[]> owned(m_pDoc->GetObjectsForOwner(entity->GetUID(), count, true, true));
    for (int i = 0; owned && i < count && owned[size_t(i)]; ++i)
        if (OwnsHandle(owned[size_t(i)]->GetTreeItem()))
            MoveItem(ItemOf(owned[size_t(i)]->GetTreeItem()), ItemOf(owner->GetTreeItem()));
}

void CObjGroupTree::PlaceObject(COrvexDoc* doc, CMapObject* object)
{
    if (!doc || doc != m_pDoc || !m_root || !object || !OwnsHandle(object->GetTreeItem()))
        return;
    MoveItem(ItemOf(object->GetTreeItem()), ParentFor(object));
}

void CObjGroupTree::BuildTree()
{
    m_updating = true;
    clear();
    m_updating = false;
    m_items.clear();
    m_root = nullptr;
    if (!m_pDoc)
        return;
    // The tree is built apart from the widget and handed to it whole: items
    // added one by one to a shown tree cost a model update each.
    m_root = NewItem(nullptr, kRootText, kImageRoot, 0, false);
    // The root is a caption: it can be neither chosen nor renamed.
    m_root->setFlags(Qt::ItemIsEnabled);
    ClearHandles(m_pDoc);
    // The group items by UID (the first of equal UIDs, as the document's
    // lookup finds it): a map of many groups is not walked for each object.
    std::unordered_map<int, QTreeWidgetItem*> groupItems;
    for (CObjectGroup* g = m_pDoc->GetObjectGroupList()->head; g; g = Next(g)) {
        QTreeWidgetItem* item =
            NewItem(m_root, g->GetName(), g->IsVisible() ? kImageVisible : kImageHidden, g->GetUID());
        g->SetTreeItem(HandleOf(item));
        groupItems.emplace(g->GetUID(), item);
    }
    // Owners first, so that what they own can go under them.
    std::unordered_map<int, QTreeWidgetItem*> ownerItems;
    std::vector<CMapObject*> owned;
    for (CLinkedList<CMapObject>* list : {m_pDoc->GetObjectList(), m_pDoc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = Next(o)) {
            if (!o->CanAddToTree())
                continue;
            if (o->GetOwnerUID() != -1 && o->GetOwnerUID() != o->GetUID()) {
                owned.push_back(o);
                continue;
            }
            const auto group = o->GetGroupUID() != -1 ? groupItems.find(o->GetGroupUID()) : groupItems.end();
            QTreeWidgetItem* parent = group != groupItems.end() ? group->second : m_root;
            QTreeWidgetItem* item =
                NewItem(parent, o->GetName(), o->IsVisible() ? kImageVisible : kImageHidden, o->GetUID());
            o->SetTreeItem(HandleOf(item));
            ownerItems.emplace(o->GetUID(), item);
        }
    for (CMapObject* o : owned) {
        QTreeWidgetItem* parent = m_root;
        if (const auto owner = ownerItems.find(o->GetOwnerUID()); owner != ownerItems.end())
            parent = owner->second;
        else if (const auto group = o->GetGroupUID() != -1 ? groupItems.find(o->GetGroupUID()) : groupItems.end();
                 group != groupItems.end())
            parent = group->second;
        o->SetTreeItem(HandleOf(NewItem(parent, o->GetName(), o->IsVisible() ? kImageVisible : kImageHidden, o->GetUID())));
    }
    m_updating = true;
    addTopLevelItem(m_root);
    m_updating = false;
    m_root->setExpanded(true);
}

void CObjGroupTree::AddObject(COrvexDoc* doc, CMapObject* object)
{
    if (!doc || doc != m_pDoc || !m_root || !object)
        return;
    QTreeWidgetItem* item =
        NewItem(ParentFor(object), object->GetName(), object->IsVisible() ? kImageVisible : kImageHidden,
                object->GetUID());
    object->SetTreeItem(HandleOf(item));
    GatherOwned(object);
    scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void CObjGroupTree::AddGroup(COrvexDoc* doc, CObjectGroup* group)
{
    if (!doc || doc != m_pDoc || !m_root || !group)
        return;
    QTreeWidgetItem* item =
        NewItem(m_root, group->GetName(), group->IsVisible() ? kImageVisible : kImageHidden, group->GetUID());
    group->SetTreeItem(HandleOf(item));
    item->setExpanded(false);
}

void CObjGroupTree::Forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    m_items.erase(item);
    // Children go with their parent: their objects must not keep the handle.
    if (m_pDoc) {
        const int uid = UIDOf(item);
        if (CMapObject* o = m_pDoc->ObjectForUID(uid); o && o->GetTreeItem() == HandleOf(item))
            o->SetTreeItem(nullptr);
        else if (CObjectGroup* g = m_pDoc->GroupForUID(uid); g && g->GetTreeItem() == HandleOf(item))
            g->SetTreeItem(nullptr);
    }
}

void CObjGroupTree::DeleteItem(HTREEITEM handle)
{
    if (!OwnsHandle(handle) || ItemOf(handle) == m_root)
        return;
    QTreeWidgetItem* item = ItemOf(handle);
    // What an object owns stays in the map when its owner's item goes (an
    // unlink, a group dissolved around the owner): its items move out.
    if (m_pDoc && m_pDoc->ObjectForUID(UIDOf(item)) && m_pDoc->ObjectForUID(UIDOf(item))->GetTreeItem() == handle)
        for (int i = item->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = item->child(i);
            CMapObject* o = m_pDoc->ObjectForUID(UIDOf(child));
            if (o && o->GetTreeItem() == HandleOf(child))
                MoveItem(child, ParentFor(o, item));
        }
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    m_items.erase(item);
    m_updating = true;
    delete item;
    m_updating = false;
}

void CObjGroupTree::SetItemState(HTREEITEM handle, int image, const char* text)
{
    if (!OwnsHandle(handle))
        return;
    QTreeWidgetItem* item = ItemOf(handle);
    m_updating = true;
    SetImage(item, image);
    item->setText(0, FromBytes(text));
    m_updating = false;
}

void CObjGroupTree::ShowCollapsed(HTREEITEM handle)
{
    if (!OwnsHandle(handle))
        return;
    scrollToItem(ItemOf(handle));
    ItemOf(handle)->setExpanded(false);
}

QTreeWidgetItem* CObjGroupTree::FindItemByUID(int uid, QTreeWidgetItem* parent) const
{
    QTreeWidgetItem* from = parent ? parent : invisibleRootItem();
    for (int i = 0; i < from->childCount(); ++i) {
        QTreeWidgetItem* child = from->child(i);
        if (child != m_root && UIDOf(child) == uid)
            return child;
        if (QTreeWidgetItem* found = FindItemByUID(uid, child))
            return found;
    }
    return nullptr;
}

void CObjGroupTree::SelectObjectItem(int uid)
{
    if (QTreeWidgetItem* item = FindItemByUID(uid, nullptr)) {
        setCurrentItem(item);
        scrollToItem(item);
    }
}

void CObjGroupTree::AfterSelectionChange()
{
    m_pDoc->UpdateSelectionInterface();
    if (m_panel) {
        m_panel->StoreDocument(m_pDoc);
        m_panel->UpdateSelection();
    }
    Sys_RedrawWindows(kEditViews);
}

void CObjGroupTree::OnClickIcon(QTreeWidgetItem* item)
{
    if (!m_pDoc || !item || item == m_root)
        return;
    const int uid = UIDOf(item);
    int image = -1;
    if (CMapObject* o = m_pDoc->ObjectForUID(uid)) {
        const bool selected = o->IsSelected();
        if (selected)
            m_pDoc->MakeUndoDeselectAction();
        o->SetVisible(m_pDoc, !o->IsVisible());
        if (selected)
            PickThroughTop(m_pDoc, o, false);
        image = o->IsVisible() ? kImageVisible : kImageHidden;
    } else if (CObjectGroup* g = m_pDoc->GroupForUID(uid)) {
        g->SetVisible(m_pDoc, !g->IsVisible());
        image = g->IsVisible() ? kImageVisible : kImageHidden;
    }
    if (image != -1) {
        // Items may have been remade meanwhile (a group's members are
        // refreshed by handle), so the clicked one is found again.
        if (m_items.count(item))
            SetImage(item, image);
        m_pDoc->SetModifiedFlag(true);
    }
    AfterSelectionChange();
}

void CObjGroupTree::OnRButtonDown(QTreeWidgetItem* item, bool ctrl)
{
    if (!m_pDoc || !item || item == m_root)
        return;
    const int uid = UIDOf(item);
    if (CMapObject* o = m_pDoc->ObjectForUID(uid)) {
        if (!o->IsVisible()) {
            o->SetVisible(m_pDoc, true);
            m_pDoc->SetModifiedFlag(true);
        }
        m_pDoc->Prop_UpdateObjectState(o);
        const bool selected = o->IsSelected();
        if (!ctrl) {
            m_pDoc->MakeUndoDeselectAction();
            m_pDoc->ClearSelection();
        }
        if (!selected)
            PickThroughTop(m_pDoc, o, true);
        else if (ctrl)
            PickThroughTop(m_pDoc, o, false);
    } else if (CObjectGroup* g = m_pDoc->GroupForUID(uid)) {
        const bool selected = g->IsSelected(m_pDoc);
        if (!ctrl) {
            m_pDoc->MakeUndoDeselectAction();
            m_pDoc->ClearSelection();
        }
        if (!g->IsVisible()) {
            g->SetVisible(m_pDoc, true);
            m_pDoc->SetModifiedFlag(true);
        }
        m_pDoc->Prop_UpdateGroupState(g);
        if (!selected)
            g->SelectObjects(m_pDoc);
        else if (ctrl)
            g->DeselectObjects(m_pDoc);
    }
    AfterSelectionChange();
    if (m_items.count(item))
        setCurrentItem(item);
}

void CObjGroupTree::Refresh(QTreeWidgetItem* item)
{
    if (!m_pDoc)
        return;
    const int uid = UIDOf(item);
    if (CMapObject* o = m_pDoc->ObjectForUID(uid))
        SetItemState(HandleOf(item), o->IsVisible() ? kImageVisible : kImageHidden, o->GetName());
    else if (CObjectGroup* g = m_pDoc->GroupForUID(uid))
        SetItemState(HandleOf(item), g->IsVisible() ? kImageVisible : kImageHidden, g->GetName());
}

void CObjGroupTree::OnItemChanged(QTreeWidgetItem* item)
{
    // Only the user's label edits come here; the tree's own writes are fenced.
    if (m_updating || !m_pDoc || !item || item == m_root || !m_items.count(item))
        return;
    const QByteArray text = item->text(0).toUtf8();
    const int uid = UIDOf(item);
    if (text.isEmpty()) {
        Refresh(item);
        return;
    }
    if (CMapObject* o = m_pDoc->ObjectForUID(uid)) {
        o->SetName(text.constData());
        m_pDoc->SetModifiedFlag(true);
        m_pDoc->Prop_UpdateObjectState(o);
        Refresh(item);
        if (m_panel) {
            m_panel->StoreDocument(m_pDoc);
            m_panel->UpdateSelection();
        }
    } else if (CObjectGroup* g = m_pDoc->GroupForUID(uid)) {
        g->SetName(text.constData());
        m_pDoc->SetModifiedFlag(true);
        m_pDoc->Prop_UpdateGroupState(g);
        Refresh(item);
    } else {
        Refresh(item);
    }
}

void CObjGroupTree::DeleteSelectedGroup()
{
    QTreeWidgetItem* item = currentItem();
    if (!m_pDoc || !item || item == m_root)
        return;
    CObjectGroup* group = nullptr;
    for (CObjectGroup* g = m_pDoc->GetObjectGroupList()->head; g; g = Next(g))
        if (g->GetUID() == UIDOf(item)) {
            group = g;
            break;
        }
    if (!group)
        return;
    group->OrphanObjects(m_pDoc);
    DeleteItem(group->GetTreeItem());
    group->SetTreeItem(nullptr);
    m_pDoc->GetObjectGroupList()->DeleteItem(group);
    m_pDoc->SetModifiedFlag(true);
}

QRect CObjGroupTree::IconRect(QTreeWidgetItem* item) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.icon = item->icon(0);
    option.text = item->text(0);
    option.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

bool CObjGroupTree::HandleMouse(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(item, event->modifiers() & Qt::ControlModifier);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    if (!item || item == m_root)
        return true;
    if (IconRect(item).contains(pos)) {
        OnClickIcon(item);
        return true;
    }
    return false;
}

void CObjGroupTree::mousePressEvent(QMouseEvent* event)
{
    if (HandleMouse(event))
        event->accept();
    else
        QTreeWidget::mousePressEvent(event);
}

void CObjGroupTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (HandleMouse(event))
        event->accept();
    else
        QTreeWidget::mouseDoubleClickEvent(event);
}

bool CObjGroupTree::event(QEvent* event)
{
    // Delete belongs to the tree while it has the focus, not to the editing
    // command of the same key.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        event->accept();
        return true;
    }
    return QTreeWidget::event(event);
}

bool CObjGroupTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool editing = QTreeWidget::edit(index, trigger, event);
    if (editing)
        if (QWidget* editor = indexWidget(index))
            editor->installEventFilter(this);
    return editing;
}

bool CObjGroupTree::eventFilter(QObject* watched, QEvent* event)
{
    // While a label is edited, Enter, Escape, Delete and every key with Ctrl
    // belong to the label, not to the window's commands.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if ((key->modifiers() & Qt::ControlModifier) || k == Qt::Key_Return || k == Qt::Key_Enter ||
            k == Qt::Key_Escape || k == Qt::Key_Delete)
            event->accept();
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CObjGroupTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        DeleteSelectedGroup();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

#include "editor/dialogs/CCheckMapDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CSystemSound.h"
#include "editor/model/CMapCheck.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"

CCheckMapDialog::CCheckMapDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Check Map");
    setModal(false);
    m_list = new QListWidget(this);
    m_list->setObjectName("list1060");
    m_list->setSortingEnabled(false);
    m_close = new QPushButton("&Close", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Errors:", this));
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_close);
    layout->addLayout(row);
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { OnDblClkList(m_list->row(item)); });
    resize(420, 300);
}

void CCheckMapDialog::AddLine(const QString& text, int uid)
{
    auto* item = new QListWidgetItem(text, m_list);
    item->setData(Qt::UserRole, uid);
}

int CCheckMapDialog::ItemData(int row) const
{
    const QListWidgetItem* item = row >= 0 ? m_list->item(row) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void CCheckMapDialog::CheckObjects(COrvexDoc* doc, bool selectedOnly)
{
    m_pDoc = doc;
    m_list->clear();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner)
        owner->setEnabled(false);
    m_close->setEnabled(false);
    AddLine("Checking Map...", -1);
    const CMapCheck::Result result = CMapCheck::CheckObjects(doc, selectedOnly);
    for (const CMapCheck::Fault& fault : result.faults)
        AddLine(QString::fromUtf8(fault.message.c_str()), fault.uid);
    AddLine(QString::asprintf("Checked %i object(s), found %i error(s)", result.checked, int(result.faults.size())), -1);
    CSystemSound::Play(result.faults.empty() ? "SystemAsterisk" : "SystemExclamation");
    if (owner)
        owner->setEnabled(true);
    m_close->setEnabled(true);
}

void CCheckMapDialog::ShowAndCheck(COrvexDoc* doc, bool selectedOnly)
{
    show();
    raise();
    CheckObjects(doc, selectedOnly);
}

void CCheckMapDialog::Reset()
{
    m_list->clear();
    m_pDoc = nullptr;
    hide();
}

void CCheckMapDialog::OnDblClkList(int row)
{
    const int uid = ItemData(row);
    if (row < 0 || uid == -1 || !m_pDoc)
        return;
    m_pDoc->ClearSelection();
    if (CMapObject* object = m_pDoc->ObjectForUID(uid)) {
        SelectThroughTop(m_pDoc, object, true);
        m_pDoc->UpdateSelectionInterface();
        m_pDoc->CenterOnPosition(object->GetObjectWorldPos());
        Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
    }
}

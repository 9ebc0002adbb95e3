#include "editor/dialogs/CObjectPropertiesDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/dialogs/CInputLineDialog.h"
#include "editor/dialogs/CKeyValueDialog.h"
#include "editor/dialogs/CScriptDialog.h"
#include "editor/dialogs/CValueText.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"

namespace {
constexpr int kPropRole = Qt::UserRole;
QString FromBytes(const char* text) { return QString::fromUtf8(text ? text : ""); }
}  // namespace

CObjectPropertiesDialog::CObjectPropertiesDialog(CObjPropView* panel, COrvexDoc* doc, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_panel(panel), m_pDoc(doc)
{
    setWindowTitle("Object Properties");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("properties1071");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { OnClickProperty(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = m_list->itemAt(pos))
            OnRClickProperty(m_list->indexOfTopLevelItem(item));
    });
    resize(480, 320);
    if (!doc) {
        OnInitDialog();
        m_list->setEnabled(false);
    }
}

void CObjectPropertiesDialog::OnInitDialog()
{
    if (!m_bInitialized) {
        m_bInitialized = true;
        m_list->setColumnCount(2);
        m_list->setHeaderLabels({"Property", "Value"});
        m_list->header()->resizeSection(0, 300);
        m_list->header()->resizeSection(1, 160);
    }
    if (m_pDoc) {
        setWindowTitle("Worldspawn");
        if (m_panel)
            m_panel->LoadProperties(m_panel->Document(), true);
    }
}

int CObjectPropertiesDialog::DoModal()
{
    // Application-modal: no other window, the modeless properties dialog
    // included, can be used while the panel shows the worldspawn properties.
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    return exec();
}

void CObjectPropertiesDialog::ClearRows()
{
    m_list->clear();
}

void CObjectPropertiesDialog::AddRow(CObjPropView::CDProp* prop)
{
    auto* item = new QTreeWidgetItem(QStringList{FromBytes(prop->GetDisplayName()), FromBytes(prop->GetString())});
    item->setData(0, kPropRole, QVariant::fromValue(reinterpret_cast<quintptr>(prop)));
    m_list->addTopLevelItem(item);
    prop->SetListItem(m_list->indexOfTopLevelItem(item));
}

void CObjectPropertiesDialog::SetRowValue(int row, const char* value)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setText(1, FromBytes(value));
}

void CObjectPropertiesDialog::SetListEnabled(bool enabled)
{
    m_list->setEnabled(enabled);
    if (!enabled)
        m_list->clear();
}

int CObjectPropertiesDialog::RowCount() const { return m_list->topLevelItemCount(); }

CObjPropView::CDProp* CObjectPropertiesDialog::PropOfRow(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? reinterpret_cast<CObjPropView::CDProp*>(item->data(0, kPropRole).value<quintptr>()) : nullptr;
}

void CObjectPropertiesDialog::AfterEdit(CObjPropView::CDProp* prop, int row)
{
    SetRowValue(row, prop->GetString());
    if (m_panel) {
        m_panel->OnPropEdited(prop);
        m_panel->OnApply();
    }
}

void CObjectPropertiesDialog::EditAsText(CObjPropView::CDProp* prop, int row)
{
    CInputLineDialog input;
    input.SetTitle("Enter New Value");
    input.SetLabel(CStringFormat("The new value of \"%s\":", prop->GetDisplayName() && *prop->GetDisplayName()
                                                                   ? prop->GetDisplayName()
                                                                   : prop->GetName())
                       .c_str());
    input.SetValue(prop->GetString());
    input.SetFilter(CObjPropView::FilterForType(prop->GetType()));
    input.AllowEmpty(true);
    if (input.DoModal() != IDOK)
        return;
    prop->SetString(input.GetValue());
    AfterEdit(prop, row);
}

void CObjectPropertiesDialog::OnClickProperty(int row)
{
    CObjPropView::CDProp* prop = PropOfRow(row);
    if (!prop)
        return;
    m_list->setCurrentItem(m_list->topLevelItem(row));
    const bool worldspawn = m_panel && m_panel->InWorldspawnMode();
    // In the Worldspawn run a colour always takes the colour path, whose
    // preview stays on the worldspawn properties.
    const bool colour = prop->GetType() == CObjProp::color;
    if (prop->GetChoices()->head && !(worldspawn && colour)) {
        CKeyValueDialog values(this);
        values.m_strTitle = "Enter New Value";
        values.m_nFilter = CObjPropView::FilterForType(prop->GetType());
        values.m_pProp = prop;
        values.m_strValue = prop->GetString();
        values.m_pDoc = m_panel ? m_panel->Document() : nullptr;
        if (values.DoModal() != QDialog::Accepted)
            return;
        prop->SetString(values.m_strValue);
        AfterEdit(prop, row);
        return;
    }
    if (colour) {
        if (!m_panel || !m_panel->RunColorDialog(prop))
            return;
        AfterEdit(prop, row);
        return;
    }
    if (prop->GetType() == CObjProp::script) {
        CScriptDialog script(this);
        script.SetScript(prop->GetString());
        if (script.DoModal() != QDialog::Accepted)
            return;
        prop->SetString(script.GetScript());
        AfterEdit(prop, row);
        return;
    }
    EditAsText(prop, row);
}

void CObjectPropertiesDialog::OnRClickProperty(int row)
{
    if (CObjPropView::CDProp* prop = PropOfRow(row)) {
        m_list->setCurrentItem(m_list->topLevelItem(row));
        EditAsText(prop, row);
    }
}

bool CObjectPropertiesDialog::OnKey(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return true;
    if (event->key() != Qt::Key_Period)
        return false;
    if (m_pDoc) {
        // The modal run ends; the frame's modeless dialog comes back.
        reject();
    } else {
        hide();
        if (m_panel)
            m_panel->UpdatePropertiesButton();
    }
    return true;
}

bool CObjectPropertiesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && OnKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CObjectPropertiesDialog::keyPressEvent(QKeyEvent* event)
{
    if (OnKey(event))
        return;
    QDialog::keyPressEvent(event);
}

void CObjectPropertiesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_panel && !m_pDoc)
        m_panel->UpdatePropertiesButton();
}

void CObjectPropertiesDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_panel && !m_pDoc)
        m_panel->UpdatePropertiesButton();
}

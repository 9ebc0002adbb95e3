#include "editor/dialogs/CKeyValueDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CColorStatic.h"
#include "editor/dialogs/CFilterEdit.h"
#include "editor/dialogs/CRealtimeColorDialog.h"
#include "editor/dialogs/CScriptDialog.h"
#include "editor/dialogs/CSelectionColorPreview.h"
#include "editor/dialogs/CValueText.h"
#include "editor/model/CObjProp.h"

namespace {
CString Utf8(const QString& text) { return CString(text.toUtf8().constData()); }
QString FromUtf8(const CString& text) { return QString::fromUtf8(text.c_str()); }
}  // namespace

CKeyValueDialog::CKeyValueDialog(QWidget* parent) : QDialog(parent)
{
    m_edit = new CFilterEdit(this);
    m_edit->setObjectName("edit1029");
    m_swatch = new CColorStatic(this);
    m_swatch->setObjectName("swatch1034");
    m_scriptButton = new QPushButton("Edit Script...", this);
    m_scriptButton->setObjectName("button1188");
    m_list = new QListWidget(this);
    m_list->setObjectName("list1071");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);

    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel("Value", this));
    valueRow->addWidget(m_edit, 1);
    valueRow->addWidget(m_swatch);
    valueRow->addWidget(m_scriptButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(valueRow);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(520, 320);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChange(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { OnListClick(item); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnListCheck(item); });
    connect(m_scriptButton, &QPushButton::clicked, this, [this] { OnEditScript(); });
    m_swatch->SetOnClick([this] { OnColorButton(); });
}

bool CKeyValueDialog::IsChoiceList() const { return m_pProp && m_pProp->GetSubType(); }

bool CKeyValueDialog::IsFlagList() const { return m_pProp && !m_pProp->GetSubType() && m_pProp->GetType() == CObjProp::integer; }

CObjProp* CKeyValueDialog::ChoiceOf(QListWidgetItem* item) const
{
    const int row = item ? m_list->row(item) : -1;
    return row >= 0 && row < int(m_choices.size()) ? m_choices[size_t(row)] : nullptr;
}

void CKeyValueDialog::OnInitDialog()
{
    m_bReact = false;
    if (m_pProp) {
        m_strValue = m_pProp->GetString();
        m_nValue = CValueText::IntOf(m_strValue);
    }
    const int type = m_pProp ? m_pProp->GetType() : 0;
    m_swatch->setVisible(type == CObjProp::color);
    m_scriptButton->setVisible(type == CObjProp::script);
    m_edit->setText(FromUtf8(m_strValue));
    m_edit->selectAll();
    m_edit->SetFilter(m_nFilter);
    m_bReact = true;
    setWindowTitle(FromUtf8(m_strTitle));

    m_bMarking = true;
    m_list->clear();
    m_choices.clear();
    if (IsChoiceList() || IsFlagList()) {
        CLinkedList<CObjProp>* choices = m_pProp->GetChoices();
        for (CObjProp* c = choices->head; c; c = static_cast<CObjProp*>(c->next)) {
            auto* item = new QListWidgetItem(QString::fromUtf8(c->GetDisplayName()), m_list);
            if (IsFlagList())
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            c->SetListItem(int(m_choices.size()));
            m_choices.push_back(c);
        }
    }
    m_bMarking = false;
    RefreshMarks();
    OnEditChange();
}

void CKeyValueDialog::RefreshMarks()
{
    m_bMarking = true;
    const bool choice = IsChoiceList();
    if (choice || IsFlagList())
        m_list->clearSelection();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const char* value = m_choices[size_t(row)]->GetString();
        if (choice)
            item->setSelected(CValueText::ChoiceSelected(m_strValue, value));
        else
            item->setCheckState(CValueText::FlagChecked(m_nValue, value) ? Qt::Checked : Qt::Unchecked);
    }
    m_bMarking = false;
}

void CKeyValueDialog::SetEditText(const CString& text)
{
    // The dialog's own writes are not read back as typing.
    m_bReact = false;
    m_edit->setText(FromUtf8(text));
    m_bReact = true;
    OnEditChange();
}

void CKeyValueDialog::OnEditChange()
{
    if (m_bReact) {
        m_strValue = Utf8(m_edit->text());
        m_nValue = CValueText::IntOf(m_strValue);
        RefreshMarks();
        if (m_pProp && m_pProp->GetType() == CObjProp::color) {
            float rgb[3];
            CValueText::ColorFromText(m_strValue, rgb);
            m_swatch->SetColor(rgb[0], rgb[1], rgb[2]);
        }
    }
    m_ok->setEnabled(m_bAllowEmpty || !m_edit->text().isEmpty());
}

void CKeyValueDialog::OnListClick(QListWidgetItem* item)
{
    CObjProp* c = ChoiceOf(item);
    if (!c || !IsChoiceList())
        return;
    m_strValue = c->GetString();
    m_nValue = CValueText::IntOf(m_strValue);
    SetEditText(m_strValue);
    RefreshMarks();
}

void CKeyValueDialog::OnListCheck(QListWidgetItem* item)
{
    // Only a change of a check mark by the user counts: the marks the
    // dialog sets itself come here too.
    CObjProp* c = ChoiceOf(item);
    if (m_bMarking || !c || !IsFlagList())
        return;
    m_nValue = CValueText::ToggleFlag(m_nValue, c->GetString());
    m_strValue = CStringFormat("%d", m_nValue);
    SetEditText(m_strValue);
    RefreshMarks();
}

namespace {
void PreviewColour(int colour, void* data)
{
    static_cast<CSelectionColorPreview*>(data)->Apply(CValueText::TextFromPacked(colour));
}
}  // namespace

void CKeyValueDialog::OnColorButton()
{
    if (!m_pProp || m_pProp->GetType() != CObjProp::color)
        return;
    // The colour is read to the nearest byte, so opening and OK never
    // darken it; each selected object's own colour is kept for Cancel.
    CSelectionColorPreview preview(m_pDoc ? m_pDoc : Sys_GetActiveDocument(), m_pProp);
    CRealtimeColorDialog colours(this);
    colours.SetInitialColor(CValueText::PackedFromText(m_strValue));
    colours.SetLiveCallback(PreviewColour, &preview);
    if (colours.DoModal() != QDialog::Accepted) {
        preview.Restore();
        return;
    }
    const int packed = colours.GetPackedColor();
    m_strValue = CValueText::TextFromPacked(packed);
    m_nValue = CValueText::IntOf(m_strValue);
    float rgb[3];
    CValueText::ColorFromText(m_strValue, rgb);
    m_swatch->SetColor(rgb[0], rgb[1], rgb[2]);
    SetEditText(m_strValue);
    QDialog::accept();
}

void CKeyValueDialog::OnEditScript()
{
    if (!m_pProp || m_pProp->GetType() != CObjProp::script)
        return;
    CScriptDialog script(this);
    script.SetScript(m_strValue);
    if (script.DoModal() != QDialog::Accepted)
        return;
    m_strValue = script.GetScript();
    m_nValue = CValueText::IntOf(m_strValue);
    SetEditText(m_strValue);
    QDialog::accept();
}

void CKeyValueDialog::accept()
{
    if (!m_ok->isEnabled())
        return;
    m_strValue = Utf8(m_edit->text());
    QDialog::accept();
}

int CKeyValueDialog::DoModal()
{
    OnInitDialog();
    return exec();
}

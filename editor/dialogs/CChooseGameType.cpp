#include "editor/dialogs/CChooseGameType.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <strings.h>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"

namespace {
int g_rememberedIndex = 0;
}

CChooseGameType::CChooseGameType(const char* pluginGameName, QWidget* parent)
    : QDialog(parent), m_filter(pluginGameName ? pluginGameName : "")
{
    m_list = new QListWidget(this);
    m_list->setObjectName("list1075");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { OnDblClk(item); });
}

std::vector<CString> CChooseGameType::GameTypeNames(const char* pluginGameName)
{
    const bool all = !pluginGameName || !*pluginGameName;
    std::vector<CString> names;
    for (CGameDef* def = sysGameDefList.head; def; def = static_cast<CGameDef*>(def->next))
        if (all || CString(def->PluginGame()) == pluginGameName)
            names.push_back(def->Name());
    std::stable_sort(names.begin(), names.end(),
                     [](const CString& a, const CString& b) { return strcasecmp(a, b) < 0; });
    return names;
}

int CChooseGameType::InitialIndex(int count)
{
    if (count <= 0)
        return -1;
    return std::clamp(g_rememberedIndex, 0, count - 1);
}

int CChooseGameType::RememberedIndex() { return g_rememberedIndex; }

void CChooseGameType::SetRememberedIndex(int index) { g_rememberedIndex = index; }

void CChooseGameType::OnInitDialog()
{
    setWindowTitle(m_title.IsEmpty() ? QString("Choose Game Type") : QString::fromUtf8(m_title.c_str()));
    m_list->clear();
    for (const CString& name : GameTypeNames(m_filter))
        m_list->addItem(QString::fromUtf8(name.c_str()));
    const int index = InitialIndex(m_list->count());
    m_gameType.Empty();
    if (index >= 0)
        m_list->setCurrentRow(index);
    OnSelChange();
}

void CChooseGameType::OnSelChange()
{
    QListWidgetItem* item = m_list->currentItem();
    if (item)
        m_gameType = item->text().toUtf8().constData();
    m_ok->setEnabled(item != nullptr);
}

void CChooseGameType::OnDblClk(QListWidgetItem* item)
{
    if (!item)
        return;
    m_list->setCurrentItem(item);
    accept();
}

void CChooseGameType::accept()
{
    // Nothing chosen: OK does nothing (an empty list leaves only Cancel).
    if (m_list->currentRow() < 0)
        return;
    m_gameType = m_list->currentItem()->text().toUtf8().constData();
    g_rememberedIndex = m_list->currentRow();
    QDialog::accept();
}

int CChooseGameType::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CChooseGameType::Choose(const char* pluginGameName, const char* title, CString* chosen, QWidget* parent)
{
    CChooseGameType chooser(pluginGameName, parent);
    chooser.SetTitle(title);
    if (chooser.DoModal() != QDialog::Accepted)
        return false;
    if (chosen)
        *chosen = chooser.GetGameType();
    return true;
}

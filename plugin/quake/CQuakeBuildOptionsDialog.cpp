#include "plugin/quake/CQuakeBuildOptionsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace {
// Each list shows one column this wide.
constexpr int kColumnWidth = 150;

QString FromBytes(const char* text) { return QString::fromUtf8(text ? text : ""); }

// The rows show their check state; only this dialog changes it, so that a
// click on a check box is told apart from a click on the row.
QListWidgetItem* CheckRow(QListWidget* list, const char* text, bool checked)
{
    auto* item = new QListWidgetItem(FromBytes(text), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QListWidget* MakeList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumWidth(kColumnWidth + 2 * list->frameWidth());
    return list;
}
}  // namespace

CQuakeBuildOptionsDialog::CQuakeBuildOptionsDialog(std::vector<CQuakeTool>* tools, QWidget* parent)
    : QDialog(parent), m_options(tools)
{
    setWindowTitle("Build Options");
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QGridLayout;
    m_toolList = MakeList(this, "tools1011");
    m_optionList = MakeList(this, "options1012");
    auto* toolsLabel = new QLabel("Tools", this);
    toolsLabel->setBuddy(m_toolList);
    auto* optionsLabel = new QLabel("Options", this);
    optionsLabel->setBuddy(m_optionList);
    lists->addWidget(toolsLabel, 0, 0);
    lists->addWidget(optionsLabel, 0, 1);
    lists->addWidget(m_toolList, 1, 0);
    lists->addWidget(m_optionList, 1, 1);
    layout->addLayout(lists);
    auto* commandLabel = new QLabel("Additional Command Line:", this);
    m_commandLine = new QLineEdit(this);
    m_commandLine->setObjectName("commandLine1013");
    commandLabel->setBuddy(m_commandLine);
    layout->addWidget(commandLabel);
    layout->addWidget(m_commandLine);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    for (int i = 0; i < m_options.GetToolCount(); ++i)
        CheckRow(m_toolList, m_options.GetToolName(i), m_options.IsToolChecked(i));
    if (m_options.GetCurrentTool() >= 0)
        m_toolList->setCurrentRow(m_options.GetCurrentTool());
    ShowCurrentTool();
    connect(m_toolList, &QListWidget::currentRowChanged, this, [this](int row) { OnToolRowChanged(row); });
    for (QListWidget* list : {m_toolList, m_optionList}) {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
}

bool CQuakeBuildOptionsDialog::Run(std::vector<CQuakeTool>* tools, const char*)
{
    if (!tools || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    CQuakeBuildOptionsDialog dialog(tools, QApplication::activeWindow());
    return dialog.DoModal() == QDialog::Accepted;
}

int CQuakeBuildOptionsDialog::DoModal() { return exec(); }

QRect CQuakeBuildOptionsDialog::CheckBoxRect(QListWidget* list, int row)
{
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    if (!item)
        return QRect();
    // The layout the list's delegate draws the row with.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.checkState = item->checkState();
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.widget = list;
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
}

void CQuakeBuildOptionsDialog::accept()
{
    m_options.SetEditText(m_commandLine->text().toUtf8().constData());
    m_options.Accept();
    QDialog::accept();
}

bool CQuakeBuildOptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    for (QListWidget* list : {m_toolList, m_optionList}) {
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (watched == list->viewport() && press) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            QListWidgetItem* item = list->itemAt(at);
            if (mouse->button() != Qt::LeftButton || !item)
                return false;
            const int row = list->row(item);
            if (!CheckBoxRect(list, row).contains(at))
                return false;
            if (event->type() == QEvent::MouseButtonPress)
                list == m_toolList ? ToggleToolRow(row) : ToggleOptionRow(row);
            return true;
        }
        // The space bar toggles the check box of the current row, as it does on any check box.
        if (watched == list && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && list->currentRow() >= 0) {
            list == m_toolList ? ToggleToolRow(list->currentRow()) : ToggleOptionRow(list->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CQuakeBuildOptionsDialog::OnToolRowChanged(int row)
{
    if (row < 0 || row == m_options.GetCurrentTool())
        return;
    // The edit's text belongs to the tool that was current.
    m_options.SetEditText(m_commandLine->text().toUtf8().constData());
    m_options.SelectTool(row);
    ShowCurrentTool();
}

void CQuakeBuildOptionsDialog::ToggleToolRow(int row)
{
    m_options.ToggleTool(row);
    if (QListWidgetItem* item = m_toolList->item(row))
        item->setCheckState(m_options.IsToolChecked(row) ? Qt::Checked : Qt::Unchecked);
}

void CQuakeBuildOptionsDialog::ToggleOptionRow(int row)
{
    if (row < 0 || size_t(row) >= m_optionRows.size())
        return;
    m_options.ToggleOption(m_optionRows[size_t(row)].option);
    m_optionRows = m_options.GetOptionRows();
    if (QListWidgetItem* item = m_optionList->item(row))
        item->setCheckState(m_optionRows[size_t(row)].checked ? Qt::Checked : Qt::Unchecked);
}

void CQuakeBuildOptionsDialog::ShowCurrentTool()
{
    m_optionRows = m_options.GetOptionRows();
    {
        const QSignalBlocker block(m_optionList);
        m_optionList->clear();
        for (const CQuakeBuildOptions::OptionRow& row : m_optionRows)
            CheckRow(m_optionList, row.displayName, row.checked);
    }
    m_commandLine->setText(FromBytes(m_options.GetEditText()));
}

#include "editor/dialogs/CInputLineWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CInputLineWindow::CInputLineWindow(QWidget* parent) : QDialog(parent)
{
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->hide();
    m_edit = new CFilterEdit(this);
    m_edit->setObjectName("edit1029");
    m_label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChange(); });
    setMinimumWidth(260);
}

void CInputLineWindow::Setup(const QString& title, const QString& value, int filter, bool allowEmpty)
{
    m_allowEmpty = allowEmpty;
    m_value = value;
    m_edit->setText(value);
    m_edit->selectAll();
    m_edit->SetFilter(filter);
    setWindowTitle(title);
    OnEditChange();
}

void CInputLineWindow::SetLabel(const QString& label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
}

void CInputLineWindow::OnEditChange() { m_ok->setEnabled(m_allowEmpty || !m_edit->text().isEmpty()); }

void CInputLineWindow::accept()
{
    // Enter in the edit comes here too: it must not get past a disabled OK.
    if (!m_ok->isEnabled())
        return;
    m_value = m_edit->text();
    QDialog::accept();
}

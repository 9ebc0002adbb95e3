#include "editor/app/CCompileWindow.h"

#include <QApplication>

namespace {
QPointer<QWidget> g_owner;
}

std::unique_ptr<ICompileWindow> CCompileWindow::Make()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<CCompileWindow>(g_owner.data());
}

std::unique_ptr<ICompileWindow> Sys_MakeCompileWindow() { return CCompileWindow::Make(); }

void CCompileWindow::SetOwner(QWidget* owner) { g_owner = owner; }

CCompileWindow::CCompileWindow(QWidget* owner) : m_pDialog(new CConsoleDialog)
{
    m_pDialog->Create(owner);
    m_pDialog->setWindowTitle("Map Compile");
    m_pDialog->SetHideOnClose(true);
}

CCompileWindow::~CCompileWindow() { delete m_pDialog.data(); }

// Called on the compile worker too: the dialog queues the text itself.
void CCompileWindow::AppendText(const char* text)
{
    if (CConsoleDialog* dialog = m_pDialog.data())
        dialog->AppendText(text);
}

void CCompileWindow::Show(bool show)
{
    if (m_pDialog)
        m_pDialog->setVisible(show);
}

bool CCompileWindow::IsVisible() const { return m_pDialog && m_pDialog->isVisible(); }

void CCompileWindow::Clear()
{
    if (m_pDialog)
        m_pDialog->Edit().OnClear();
}

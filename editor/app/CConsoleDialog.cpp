#include "editor/app/CConsoleDialog.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

CConsoleDialog::CConsoleDialog() : QDialog(nullptr), m_Edit(this)
{
    m_Edit.setObjectName("1000");
}

bool CConsoleDialog::Create(QWidget* owner)
{
    setParent(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    OnInitDialog();
    resize(520, 320);
    CenterOnOwner(owner);
    return true;
}

void CConsoleDialog::OnInitDialog()
{
    m_bInitialised = true;
    // Tool output lines up in columns: "Courier New" where it is installed,
    // else the usual fixed-pitch families, else the system's own.
    m_Font = QFont("Courier New");
    m_Font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                        QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono"),
                        QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    m_Font.setStyleHint(QFont::Monospace);
    m_Font.setFixedPitch(true);
    m_Font.setPixelSize(16);
    m_Font.setWeight(QFont::Normal);
    m_Edit.setFont(m_Font);
    m_Edit.SetLimitText(kTextLimit);
    // The text fills the whole client area at every size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_Edit);
}

void CConsoleDialog::CenterOnOwner(QWidget* owner)
{
    QRect area;
    if (owner) area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void CConsoleDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnClose();
}

void CConsoleDialog::done(int) { OnClose(); }

void CConsoleDialog::OnClose()
{
    if (m_bHideOnClose) hide();
}

void CConsoleDialog::AppendText(const char* text)
{
    if (!text || !*text) return;
    QByteArray bytes(text);
    if (QThread::currentThread() == thread()) {
        AppendOnThisThread(bytes);
        return;
    }
    // Queued with the window as context: Qt drops it if the window is deleted first.
    QMetaObject::invokeMethod(this, [this, bytes] { AppendOnThisThread(bytes); }, Qt::QueuedConnection);
}

void CConsoleDialog::AppendOnThisThread(const QByteArray& bytes)
{
    QString text = m_Decoder.decode(bytes);
    if (text.isEmpty()) return;  // only the start of a character so far
    // A "\r" at the end of a piece waits for the next: with a "\n" it is
    // a line end, else a return to the start of the line.
    if (m_bEndedWithCR) text.prepend(QLatin1Char('\r'));
    m_bEndedWithCR = text.endsWith('\r');
    if (m_bEndedWithCR) text.chop(1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_Edit.AppendAtEnd(text);
}

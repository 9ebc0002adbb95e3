#include "editor/app/CQtPromptService.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

#include "editor/sdk/SysServices.h"

namespace {
bool OnUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QWidget* Owner()
{
    ISysShell* shell = Sys_GetShell();
    return shell ? shell->MainWindow() : nullptr;
}
}  // namespace

int CQtPromptService::AskHere(const PromptRequest& request)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
    case PromptIcon::Information: icon = QMessageBox::Information; break;
    case PromptIcon::Warning: icon = QMessageBox::Warning; break;
    case PromptIcon::Error: icon = QMessageBox::Critical; break;
    case PromptIcon::Question: icon = QMessageBox::Question; break;
    case PromptIcon::None: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (request.buttons) {
    case PromptButtons::Ok: buttons = QMessageBox::Ok; break;
    case PromptButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(icon, QString::fromUtf8(request.caption.c_str()), QString::fromUtf8(request.text.c_str()),
                    buttons, Owner());
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default:  // closed without a button
        return request.buttons == PromptButtons::Ok ? IDOK : request.buttons == PromptButtons::YesNo ? IDNO : IDCANCEL;
    }
}

int CQtPromptService::Ask(const PromptRequest& request)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return DefaultAnswer(request.buttons);
    if (OnUiThread())
        return AskHere(request);
    if (request.buttons == PromptButtons::Ok) {
        PromptRequest copy = request;
        QMetaObject::invokeMethod(app, [copy] { AskHere(copy); }, Qt::QueuedConnection);
        return IDOK;
    }
    int answer = DefaultAnswer(request.buttons);
    QMetaObject::invokeMethod(app, [&] { answer = AskHere(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

bool CQtPromptService::AskLine(const char* caption, const char* prompt, CString& value)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return false;
    bool ok = false;
    QString text;
    auto ask = [&] {
        text = QInputDialog::getText(Owner(), QString::fromUtf8(caption ? caption : ""),
                                     QString::fromUtf8(prompt ? prompt : ""), QLineEdit::Normal,
                                     QString::fromUtf8(value.c_str()), &ok);
    };
    if (OnUiThread())
        ask();
    else
        QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection);
    if (ok)
        value = text.toUtf8().constData();
    return ok;
}

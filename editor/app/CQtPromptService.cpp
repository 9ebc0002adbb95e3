#include "editor/app/CQtPromptService.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "editor/app/PluginHost.h"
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

namespace {
// A fatal box handed to the user-interface thread, between the thread that
// asks and the call that shows it.
struct FatalHandOver {
    enum State { kWaiting, kShowing, kClosed, kDropped };
    std::mutex lock;
    std::condition_variable changed;
    State state = kWaiting;

    void Set(State to)
    {
        std::lock_guard<std::mutex> hold(lock);
        // Dropped counts only for a box that never came up.
        if (to != kDropped || state == kWaiting)
            state = to;
        changed.notify_all();
    }
};

// Goes with the queued call: a call Qt deletes without running it (the
// application went first) tells the waiting thread so.
struct DropNotice {
    std::shared_ptr<FatalHandOver> handOver;
    ~DropNotice() { handOver->Set(FatalHandOver::kDropped); }
};
}  // namespace

void CQtPromptService::KeepUnshown(const PromptRequest& request)
{
    const std::string line = std::string(request.caption.c_str()) + " " + request.text.c_str();
    Sys_AppendToLog(line.c_str());
}

void CQtPromptService::AskFatalElsewhere(const PromptRequest& request)
{
    auto handOver = std::make_shared<FatalHandOver>();
    // Made in place: a temporary's end would tell of a drop.
    std::shared_ptr<DropNotice> notice(new DropNotice{handOver});
    const PromptRequest copy = request;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handOver, notice, copy] {
            handOver->Set(FatalHandOver::kShowing);
            AskHere(copy);
            handOver->Set(FatalHandOver::kClosed);
            // The asking thread ends the process now; nothing of the editor
            // runs here in the meantime.
            std::unique_lock<std::mutex> hold(handOver->lock);
            handOver->changed.wait(hold, [] { return false; });
        },
        Qt::QueuedConnection);
    // From here only the queued call holds the notice.
    notice.reset();
    std::unique_lock<std::mutex> hold(handOver->lock);
    handOver->changed.wait_for(hold, m_fatalPickUp, [&] { return handOver->state != FatalHandOver::kWaiting; });
    // Once up, the box stays until the user closes it.
    if (handOver->state == FatalHandOver::kShowing)
        handOver->changed.wait(hold, [&] { return handOver->state != FatalHandOver::kShowing; });
    if (handOver->state != FatalHandOver::kClosed)
        KeepUnshown(request);
}

int CQtPromptService::Ask(const PromptRequest& request)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) {
        if (request.fatal)
            KeepUnshown(request);
        return DefaultAnswer(request.buttons);
    }
    if (OnUiThread())
        return AskHere(request);
    if (request.fatal) {
        AskFatalElsewhere(request);
        return IDOK;
    }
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

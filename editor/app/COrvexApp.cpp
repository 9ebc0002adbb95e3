#include "editor/app/COrvexApp.h"

#include <csignal>

#include <QDir>
#include <QSettings>

#include "editor/app/CChildFrame.h"
#include "editor/app/CMainFrame.h"
#include "editor/app/PluginHost.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/dialogs/CAboutDlg.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CPromptService.h"

namespace {
constexpr int kRecentCount = 8;

QSettings Settings() { return QSettings(QStringLiteral("Orvex"), QStringLiteral("Orvex")); }

}  // namespace

COrvexApp::COrvexApp()
{
    AddCommand(CMainFrame::ID_FILE_NEW, [this](unsigned) { OnFileNew(); });
    AddCommand(CMainFrame::ID_FILE_OPEN, [this](unsigned) { OnFileOpen(); });
    AddCommand(CMainFrame::ID_APP_ABOUT, [this](unsigned) { OnAppAbout(); });
}

COrvexApp::~COrvexApp() { ExitInstance(); }

bool COrvexApp::InitInstance(const std::vector<CString>& args, const Options& options)
{
    // A write past the file-size limit then fails and the save says so;
    // by default the signal would end the editor with the work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetProgramFolder(options.programFolder.c_str());
    if (options.fileChooser)
        m_frame->SetFileChooser(options.fileChooser);
    if (options.gameTypeChooser)
        m_frame->SetGameTypeChooser(options.gameTypeChooser);
    // Commands go to the frame (which serves the plug-in items first), the
    // active document, its frame, then the application.
    CMainFrame* frame = m_frame.get();
    CCommandRouter::Instance().SetRoute([this, frame] {
        std::vector<CCmdTarget*> route{frame};
        if (CChildFrame* child = frame->ActiveChildFrame()) {
            route.push_back(child->DocumentTarget());
            route.push_back(child);
        }
        route.push_back(this);
        return route;
    });
    LoadRecentFiles();

    if (!m_frame->Create()) {
        ExitInstance();
        return false;
    }
    m_frame->setAcceptDrops(true);

    // A plain start opens nothing; a file named on the command line opens.
    for (const CString& arg : args) {
        if (arg.IsEmpty() || arg.c_str()[0] == '-')
            continue;
        if (!OpenDocumentFile(arg.c_str())) {
            ExitInstance();
            return false;
        }
        break;
    }
    if (options.show)
        m_frame->show();
    Sys_BuildPluginMenus(m_frame->PlainMenuBar(), nullptr);
    return true;
}

void COrvexApp::ExitInstance()
{
    if (m_exited)
        return;
    m_exited = true;
    if (m_frame) {
        SaveRecentFiles();
        m_frame->DestroyFrame();
        m_frame.reset();
    }
    CCommandRouter::Instance().SetRoute({});
}

void COrvexApp::LoadRecentFiles()
{
    QSettings s = Settings();
    std::vector<CString> files;
    for (int i = 1; i <= kRecentCount; ++i) {
        const QString path = s.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!path.isEmpty())
            files.push_back(CString(path.toUtf8().constData()));
    }
    m_frame->SetRecentFiles(std::move(files));
}

void COrvexApp::SaveRecentFiles()
{
    QSettings s = Settings();
    s.remove(QStringLiteral("Recent File List"));
    const std::vector<CString>& files = m_frame->RecentFiles();
    for (size_t i = 0; i < files.size() && i < size_t(kRecentCount); ++i)
        s.setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), QString::fromUtf8(files[i].c_str()));
    s.sync();
}

void COrvexApp::OnFileNew()
{
    if (m_frame)
        m_frame->NewDocument();
}

void COrvexApp::OnFileOpen()
{
    if (!m_frame)
        return;
    const CString path = m_frame->ChooseFile(false, "Open", "Orvex Files (*.ovx);;All Files (*)", "");
    if (!path.IsEmpty())
        OpenDocumentFile(path.c_str());
}

void COrvexApp::OnAppAbout()
{
    CAboutDlg about(m_frame.get());
    about.exec();
}

COrvexDoc* COrvexApp::OpenDocumentFile(const char* path)
{
    return m_frame ? m_frame->OpenDocumentFile(path) : nullptr;
}

// The document's side of compiling and running a map: the export for the
// game's tools, the "Map Compile" window, the slot of the running compile
// with the workers it waits for, the leak trace and the Compile menu.
#include "editor/model/COrvexDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/CPluginMapCompiler.h"
#include "editor/sdk/SysServices.h"
#include "editor/sdk/ICompileWindow.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CPromptService.h"
#include "foundation/OSPaths.h"
#include "foundation/ReplaceFile.h"
#include "foundation/RunProcess.h"

namespace {
// Every native path the editor forms fits this buffer; a longer one is
// refused with a message, never cut.
constexpr int kExportPathSize = int(OS_PATH_BUFFER);

// Tool output from the process runner reaches the document's window as text.
void WriteRunnerText(COrvexDoc* doc, const char* text)
{
    if (doc)
        doc->WriteToCompileWindow(text);
}

struct RunnerWriterInstaller {
    RunnerWriterInstaller() { SetCompileWindowWriter(&WriteRunnerText); }
} g_runnerWriterInstaller;

// The part after the last '/': the system's only separator, so documents
// whose names hold '\' or ':' keep exports of their own.
const char* FileNamePart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The map's export path as the game gives it; empty when the game has none,
// and when it is longer than a native path may be (*tooLong set).
CString ExportPathOf(CPluginGame* game, const CString& docPath, bool* tooLong)
{
    *tooLong = false;
    if (!game)
        return CString();
    // One more than a path may hold: a longer path shows as filling it.
    std::vector<char> buffer(size_t(kExportPathSize) + 1, '\0');
    game->GetMapPath(FileNamePart(docPath.c_str()), buffer.data(), int(buffer.size()));
    if (std::strlen(buffer.data()) >= size_t(kExportPathSize)) {
        *tooLong = true;
        return CString();
    }
    return CString(buffer.data());
}

void SayPathTooLong(int limit)
{
    OS_Prompt("Error",
              CStringFormat("The map's path in the game's folder is longer than %d characters, so the map is not "
                            "exported. Give the map a shorter name or choose a game folder with a shorter path.",
                            limit)
                  .c_str(),
              PromptButtons::Ok, PromptIcon::Error);
}

// At most size - 1 characters and a terminator.
void CopyBounded(char* out, int size, const char* text)
{
    if (!out || size <= 0)
        return;
    const size_t n = std::min(std::strlen(text), size_t(size - 1));
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool OnApplicationThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

bool COrvexDoc::SaveIfNoPath()
{
    if (!m_strPathName.IsEmpty())
        return true;
    OS_Prompt("Error!", "You can't compile or run a map without saving it first!", PromptButtons::Ok,
              PromptIcon::Warning);
    return false;
}

// A path or name that does not fit the caller's buffer gives "": a cut one
// would name another file.
void COrvexDoc::GetMapExportPathName(char* out, int len)
{
    if (!out || len <= 0)
        return;
    out[0] = '\0';
    bool tooLong = false;
    const CString path = ExportPathOf(m_pGamePlugin, m_strPathName, &tooLong);
    if (path.GetLength() < len)
        CopyBounded(out, len, path.c_str());
}

void COrvexDoc::GetMapExportName(char* out, int len)
{
    if (!out || len <= 0)
        return;
    out[0] = '\0';
    bool tooLong = false;
    const CString path = ExportPathOf(m_pGamePlugin, m_strPathName, &tooLong);
    const char* name = FileNamePart(path.c_str());
    if (std::strlen(name) < size_t(len))
        CopyBounded(out, len, name);
}

bool COrvexDoc::ExportMapForCompile(char* out, int len)
{
    if (!SaveIfNoPath())
        return false;
    bool tooLong = false;
    const CString path = ExportPathOf(m_pGamePlugin, m_strPathName, &tooLong);
    if (tooLong || len <= 0 || path.GetLength() >= len) {
        SayPathTooLong(tooLong || len <= 0 ? kExportPathSize - 1 : len - 1);
        return false;
    }
    if (path.IsEmpty()) {
        OS_Prompt("Error", "The game has no folder set. Choose the game's folder in its configuration before compiling.",
                  PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    if (!SetupForCompile(path))
        return false;
    CopyBounded(out, len, path);
    return true;
}

bool COrvexDoc::SetupForCompile(const char* path)
{
    if (GetMapCompiler()) {
        const int answer =
            OS_Prompt("Abort Compilation",
                      "You currently have a compile running for this map. Would you like to abort it?",
                      PromptButtons::OkCancel, PromptIcon::Question);
        if (answer != IDOK)
            return false;
    }
    // An aborted worker may still be ending; the new export and tools must
    // not share the map and its outputs with it.
    EndAllCompiles();
    ShowCompileWindow(true);
    if (m_pCompileWindow)
        m_pCompileWindow->Clear();
    CPluginFileExport* exporter = m_pGamePlugin ? m_pGamePlugin->NewCompileExporter() : nullptr;
    if (!exporter)
        return false;
    std::vector<CString> files = {CString(path)};
    for (const CString& side : exporter->GetCompileSideFiles(path))
        files.push_back(side);
    if (!MayReplaceForCompile(files)) {
        exporter->Release();
        return false;
    }
    bool exported = false;
    WithoutAnimPoses([&] { exported = exporter->Export(path, true, this); });
    exporter->Release();
    // The exporter has said what went wrong; the window also says that the
    // compile ends here, so no one waits for tools that never start.
    if (!exported)
        WriteToCompileWindow("Compile failed: the map could not be exported, so no tool was run.\n");
    // A failed export left the old files whole: what was known of them holds.
    if (exported) {
        std::vector<FileStamp> stamps;
        for (const CString& file : files) {
            FileStamp stamp;
            if (StampOf(file, &stamp))
                stamps.push_back(stamp);
        }
        // The stamps are kept in the document's file: new ones are
        // something to save, or a reopen would not know these files.
        if (!SameStamps(stamps, m_CompileExports))
            SetModifiedFlag(true);
        m_CompileExports = std::move(stamps);
    }
    return exported;
}

bool COrvexDoc::SameStamps(const std::vector<FileStamp>& a, const std::vector<FileStamp>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FileStamp& x, const FileStamp& y) {
        return x.path == y.path && SameFileAsStamped(x, y);
    });
}

bool COrvexDoc::SameFileAsStamped(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           (!a.hashed || !b.hashed || a.hash == b.hash);
}

bool COrvexDoc::StampOf(const char* path, FileStamp* stamp)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return false;
    stamp->path = path;
    stamp->device = (unsigned long long)st.st_dev;
    stamp->inode = (unsigned long long)st.st_ino;
    stamp->size = (long long)st.st_size;
    stamp->modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    unsigned long long size = 0;
    stamp->hashed = OS_HashRegularFile(path, &size, &stamp->hash) && (long long)size == stamp->size;
    if (!stamp->hashed)
        stamp->hash = 0;
    return true;
}

// By the file itself, not by its path's spelling: the game's folder may be
// given with a trailing '/' or through a link another time.
bool COrvexDoc::IsOwnCompileExport(const FileStamp& there) const
{
    return std::any_of(m_CompileExports.begin(), m_CompileExports.end(),
                       [&](const FileStamp& own) { return SameFileAsStamped(own, there); });
}

namespace {
// The folder part of a native path ("." for a bare name) and the name after it.
std::pair<std::string, std::string> FolderAndName(const char* path)
{
    const std::string text = path;
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return {".", text};
    return {slash == 0 ? "/" : text.substr(0, slash), text.substr(slash + 1)};
}

// Whether two paths name the same place: the same name in the same folder,
// however each folder is spelled.
bool SamePlace(const char* a, const char* b)
{
    if (std::strcmp(a, b) == 0)
        return true;
    const auto [folderA, nameA] = FolderAndName(a);
    const auto [folderB, nameB] = FolderAndName(b);
    struct stat stA, stB;
    return nameA == nameB && ::stat(folderA.c_str(), &stA) == 0 && ::stat(folderB.c_str(), &stB) == 0 &&
           stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

// "a", "a and b", "a, b and c".
CString ListOfPaths(const std::vector<CString>& paths)
{
    CString list;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            list += i + 1 == paths.size() ? " and " : ", ";
        list += paths[i];
    }
    return list;
}
}  // namespace

bool COrvexDoc::MayReplaceForCompile(const std::vector<CString>& paths)
{
    std::vector<FileStamp> there;
    for (const CString& path : paths) {
        FileStamp stamp;
        if (StampOf(path, &stamp))
            there.push_back(stamp);
    }
    // Refused as File > Export refuses it: the replace renames over the
    // file, which its own permissions would not stop.
    for (const FileStamp& file : there)
        if (OS_IsReadOnlyFile(file.path)) {
            const CString text = CStringFormat("Export file: '%s' is read only!\n", file.path.c_str());
            OS_Prompt("Error", text.c_str(), PromptButtons::Ok, PromptIcon::Warning);
            WriteToCompileWindow(text.c_str());
            return false;
        }
    // One question for every file in the way. It says only what is known:
    // a file the document has no stamp for may still be an earlier
    // session's compile, unsaved.
    std::vector<CString> asked;
    CString question;
    // The map the document came from, by its path and by the file it was.
    FileStamp source;
    const bool hasSource = !m_strImportedFrom.IsEmpty() && StampOf(m_strImportedFrom.c_str(), &source);
    const auto isSource = [&](const FileStamp& file) {
        return (hasSource && source.device == file.device && source.inode == file.inode) ||
               (m_importedFromInode != 0 && m_importedFromDevice == file.device &&
                m_importedFromInode == file.inode);
    };
    for (const FileStamp& file : there) {
        if (IsOwnCompileExport(file))
            continue;
        const bool isMap = file.path == paths.front();
        const bool ownPath = std::any_of(m_CompileExports.begin(), m_CompileExports.end(),
                                         [&](const FileStamp& own) { return SamePlace(own.path, file.path); });
        CString paragraph;
        // Map text holds what the editor does not keep; the file the
        // document came from would lose it for good.
        if (isSource(file))
            paragraph = CStringFormat("%s is the map this document was imported from. The compile writes the map as "
                                      "the editor holds it in its place: what the editor does not keep of that file "
                                      "(comments, patches, brushes it could not read) is lost.",
                                      file.path.c_str());
        else
            paragraph = CStringFormat("%s %s %s", file.path.c_str(),
                                      ownPath ? "has changed since the last compile this document knows of "
                                                "wrote it."
                                              : "is already there, and nothing shows that a compile of this "
                                                "document wrote it.",
                                      isMap ? "The compile writes the map as the editor holds it in its place."
                                            : "The compile writes its own file in its place.");
        if (!question.IsEmpty())
            question += "\n\n";
        question += paragraph;
        asked.push_back(file.path);
    }
    if (asked.empty())
        return true;
    question += asked.size() == 1 ? "\n\nReplace it?" : "\n\nReplace them?";
    if (OS_Prompt("Compile", question.c_str(), PromptButtons::OkCancel, PromptIcon::Warning) == IDOK)
        return true;
    WriteToCompileWindow(CStringFormat("Compile cancelled: %s %s not replaced.\n", ListOfPaths(asked).c_str(),
                                       asked.size() == 1 ? "was" : "were")
                             .c_str());
    return false;
}

bool COrvexDoc::IsCompileWindowVisible() { return m_pCompileWindow && m_pCompileWindow->IsVisible(); }

void COrvexDoc::ShowCompileWindow(bool show)
{
    if (!m_pCompileWindow)
        m_pCompileWindow = Sys_MakeCompileWindow();
    if (m_pCompileWindow)
        m_pCompileWindow->Show(show);
}

// --- the running compile and its workers

void COrvexDoc::KillCompile()
{
    std::lock_guard<std::mutex> lock(m_CompileLock);
    if (m_pMapCompiler) {
        m_pMapCompiler->Abort();
        m_pMapCompiler = nullptr;
    }
}

void COrvexDoc::BeginMapCompile(CPluginMapCompiler* compiler)
{
    if (!compiler)
        return;
    std::lock_guard<std::mutex> lock(m_CompileLock);
    m_pMapCompiler = compiler;
    m_LiveCompilers.push_back(compiler);
}

void COrvexDoc::EndMapCompile(CPluginMapCompiler* compiler)
{
    std::lock_guard<std::mutex> lock(m_CompileLock);
    if (m_pMapCompiler == compiler)
        m_pMapCompiler = nullptr;
    m_LiveCompilers.erase(std::remove(m_LiveCompilers.begin(), m_LiveCompilers.end(), compiler),
                          m_LiveCompilers.end());
    // Under the lock: a document that waits for this end may be gone as
    // soon as the lock is free.
    m_CompileEnded.notify_all();
}

int COrvexDoc::GetLiveCompileCount()
{
    std::lock_guard<std::mutex> lock(m_CompileLock);
    return int(m_LiveCompilers.size());
}

void COrvexDoc::EndAllCompiles()
{
    std::unique_lock<std::mutex> lock(m_CompileLock);
    // A compiler stays alive until it has left the list, so it can be told
    // under the lock.
    for (CPluginMapCompiler* compiler : m_LiveCompilers)
        compiler->Abort();
    m_pMapCompiler = nullptr;
    const bool serveEvents = OnApplicationThread();
    const bool waited = !m_LiveCompilers.empty();
    while (!m_LiveCompilers.empty()) {
        m_CompileEnded.wait_for(lock, std::chrono::milliseconds(20));
        if (serveEvents && !m_LiveCompilers.empty()) {
            // A worker may be waiting for a box or a call it handed over.
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    lock.unlock();
    // The last lines the workers handed over reach the window now, before
    // a new compile empties it.
    if (serveEvents && waited)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- commands of the Compile menu and the leak-trace items

void COrvexDoc::OnToolsRunmap()
{
    if (!SaveIfNoPath())
        return;
    bool tooLong = false;
    const CString path = ExportPathOf(m_pGamePlugin, m_strPathName, &tooLong);
    if (tooLong) {
        SayPathTooLong(kExportPathSize - 1);
        return;
    }
    if (m_pGamePlugin)
        m_pGamePlugin->RunGame(path);
}

void COrvexDoc::OnUpdateToolsRunmap(CCmdUI* cmdUI) { cmdUI->Enable(GetMapCompiler() == nullptr); }

void COrvexDoc::OnToolsCompilerunmap()
{
    if (m_pGamePlugin)
        m_pGamePlugin->CompileMap(this, true);
}

void COrvexDoc::OnToolsCompilemap()
{
    if (m_pGamePlugin)
        m_pGamePlugin->CompileMap(this, false);
}

void COrvexDoc::OnToolsAbortactivecompile()
{
    ShowCompileWindow(true);
    KillCompile();
}

void COrvexDoc::OnUpdateToolsAbortactivecompile(CCmdUI* cmdUI) { cmdUI->Enable(GetMapCompiler() != nullptr); }

void COrvexDoc::OnToolsRunkorvath()
{
    if (m_pGamePlugin)
        m_pGamePlugin->RunGame(nullptr);
}

void COrvexDoc::OnViewMapcompileroutput() { ShowCompileWindow(!IsCompileWindowVisible()); }

void COrvexDoc::OnUpdateViewMapcompileroutput(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_pCompileWindow != nullptr);
    cmdUI->SetCheck(IsCompileWindowVisible() ? 1 : 0);
}

void COrvexDoc::OnToolsViewleaktrace()
{
    if (m_nLeakTracePoints > 0)
        SetLeakTrace(nullptr, 0);
    else if (m_pGamePlugin)
        m_pGamePlugin->LoadPointFile(this);
    Sys_RedrawWindows(kRedrawEditViews);
}

void COrvexDoc::OnUpdateToolsViewleaktrace(CCmdUI* cmdUI)
{
    const bool held = m_nLeakTracePoints > 0;
    cmdUI->Enable(held || (m_pGamePlugin && m_pGamePlugin->HasPointFile(this)));
    cmdUI->SetCheck(held ? 1 : 0);
}

void COrvexDoc::OnToolsReloadleaktrace()
{
    SetLeakTrace(nullptr, 0);
    if (m_pGamePlugin)
        m_pGamePlugin->LoadPointFile(this);
    Sys_RedrawWindows(kRedrawEditViews);
}

void COrvexDoc::OnUpdateToolsReloadleaktrace(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_nLeakTracePoints > 0 && m_pGamePlugin && m_pGamePlugin->HasPointFile(this));
}

const std::vector<COrvexDoc::CompileCommand>& COrvexDoc::CompileCommands()
{
    static const std::vector<CompileCommand> commands = {
        {35025, "Run Map...\tCtrl+F5", "Ctrl+F5", &COrvexDoc::OnToolsRunmap, &COrvexDoc::OnUpdateToolsRunmap},
        {35026, "Compile && Run Map...\tF5", "F5", &COrvexDoc::OnToolsCompilerunmap, nullptr},
        {35027, "Compile Map...\tF7", "F7", &COrvexDoc::OnToolsCompilemap, nullptr},
        {35028, "Abort Active Compile...\tCtrl+Break", "Ctrl+Pause", &COrvexDoc::OnToolsAbortactivecompile,
         &COrvexDoc::OnUpdateToolsAbortactivecompile},
        {35031, "Run Game...\tF9", "F9", &COrvexDoc::OnToolsRunkorvath, nullptr},
        {35029, "&Compiler Output", "", &COrvexDoc::OnViewMapcompileroutput,
         &COrvexDoc::OnUpdateViewMapcompileroutput},
        {35072, "View Leak Trace", "", &COrvexDoc::OnToolsViewleaktrace, &COrvexDoc::OnUpdateToolsViewleaktrace},
        {35073, "Reload Leak Trace", "", &COrvexDoc::OnToolsReloadleaktrace,
         &COrvexDoc::OnUpdateToolsReloadleaktrace},
    };
    return commands;
}

void COrvexDoc::AddCompileCommands(CCmdTarget* target)
{
    for (const CompileCommand& command : CompileCommands()) {
        auto run = command.run;
        auto update = command.update;
        CCmdTarget::UpdateHandler onUpdate;
        if (update)
            onUpdate = [this, update](unsigned, CCmdUI* cmdUI) { (this->*update)(cmdUI); };
        target->AddCommand(command.id, [this, run](unsigned) { (this->*run)(); }, onUpdate);
    }
}

#pragma once
// The application: brings the editor up (settings, command routing, the main
// frame with every subsystem, the file named on the command line) and down
// again (documents, subsystems, the recent-file list).
#include <functional>
#include <memory>
#include <vector>

#include "foundation/CCmdTarget.h"
#include "foundation/CString.h"

class CMainFrame;
class COrvexDoc;

class COrvexApp final : public CCmdTarget {
public:
    struct Options {
        // The folder prefix 9 names ("base", "editor", ...); empty: the
        // program's own folder.
        CString programFolder;
        // Show the main frame at the end of start-up.
        bool show = true;
        // File and game-type choosers in place of the dialogs (tests);
        // empty: the dialogs. Same forms as CMainFrame's.
        std::function<CString(bool save, const char* title, const char* filter, const char* proposed)> fileChooser;
        std::function<bool(const char* filterGame, const char* title, CString* chosen)> gameTypeChooser;
    };

    COrvexApp();
    ~COrvexApp() override;

    // The whole start-up. args are the command-line arguments after the
    // program name; a file among them opens, relative names against the
    // working directory. False when start-up failed (then already undone).
    bool InitInstance(const std::vector<CString>& args, const Options& options);
    // Writes the recent-file list and takes the main frame down (closing any
    // document left without asking). Runs once; also from the destructor.
    void ExitInstance();

    CMainFrame* MainFrame() const { return m_frame.get(); }

    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();
    COrvexDoc* OpenDocumentFile(const char* path);

private:
    void LoadRecentFiles();
    void SaveRecentFiles();

    std::unique_ptr<CMainFrame> m_frame;
    bool m_exited = false;
};

#pragma once
// The private folder where the process runner keeps the files that capture
// a tool's output. Each editor makes its own with mkdtemp (mode 0700) under
// the user's runtime or temporary folder, so capture files of two running
// editors never meet and no other user can plant or read them. A folder
// that went away while the editor ran (a cleaner of /tmp) is made again.
#include <mutex>
#include <string>

class CCaptureFolder {
public:
    CCaptureFolder() = default;
    // Removes the folder when it is empty; capture files of tools that are
    // still running keep it.
    ~CCaptureFolder();
    CCaptureFolder(const CCaptureFolder&) = delete;
    CCaptureFolder& operator=(const CCaptureFolder&) = delete;

    // The folder, made on first use and made anew when it is no longer this
    // user's private folder (removed, or something else in its place);
    // empty when it cannot be made (error, when given, gets the errno; a
    // later call tries again).
    std::string Path(int* error = nullptr);
    // The capture file of run number n inside the folder: ".../orvex_temp_build_file_<n>.txt";
    // empty when there is no folder.
    std::string FileFor(int n, int* error = nullptr);
    // Where the folder is made.
    static std::string Parent();

    // The folder the editor's process runner uses.
    static CCaptureFolder& Editor();

private:
    std::mutex m_lock;
    std::string m_path;
};

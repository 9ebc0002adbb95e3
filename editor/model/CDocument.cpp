#include "editor/model/CDocument.h"

#include <sys/stat.h>

#include <string>

#include "editor/model/CArchive.h"
#include "editor/model/CArchiveException.h"
#include "editor/model/SaveLeftoverReport.h"
#include "foundation/CFile.h"
#include "foundation/CPromptService.h"
#include "editor/sdk/SysServices.h"
#include "foundation/ReplaceFile.h"

bool CDocument::OnNewDocument()
{
    m_bModified = false;
    m_strPathName = "";
    m_diskFile = DiskFile();
    return true;
}

void CDocument::OnCloseDocument() {}

void CDocument::SetTitle(const char* title) { m_strTitle = title ? title : ""; }

void CDocument::SetPathName(const char* path, bool) { m_strPathName = path ? path : ""; }

bool CDocument::OnOpenDocument(const char* path)
{
    if (!path || !*path)
        return false;
    m_namedSaveLeftovers = !ReportSaveLeftovers(path).empty();
    // Taken before the read: a change while it runs is then one more reason
    // for the next save to ask, never one less.
    const DiskFile before = m_diskFile;
    RecordDiskFile(path);
    CDiskFile file;
    if (!file.Open(path, CFile::modeRead)) {
        m_diskFile = before;
        OS_Prompt("Error", CStringFormat("Unable to open %s", path).c_str(), PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    CArchive ar(&file, CArchive::load, path, &file);
    try {
        Serialize(ar);
    } catch (const CArchiveException&) {
        m_diskFile = before;
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const char* path)
{
    if (!path || !*path)
        return false;
    if (ChangedOnDisk(path)) {
        const CString text = CStringFormat("%s has changed on disk since this map was opened or last saved "
                                           "(by another program or another editor).\nReplace it with this map?",
                                           path);
        if (OS_Prompt("Save", text.c_str(), PromptButtons::YesNo, PromptIcon::Warning) != IDYES)
            return false;
    }
    CMemFile data;
    CArchive ar(&data, CArchive::store, path);
    try {
        Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    // The route wrote the path itself (an export): the document itself is
    // not saved by that. Over the file it was read from (map text exported
    // back where it was imported from), that file is now the one it wrote.
    if (ar.IsHandedOver()) {
        if (m_diskFile.known && m_diskFile.path == path)
            RecordDiskFile(path);
        return true;
    }
    std::string why = data.FailureReason().empty() ? "The map could not be written." : data.FailureReason();
    const std::vector<uint8_t>& bytes = data.Data();
    if (data.HasFailed() || !OS_ReplaceFile(path, bytes.data(), bytes.size(), &why)) {
        OS_Prompt("Error", CStringFormat("%s The map was not saved.", why.c_str()).c_str(), PromptButtons::Ok,
                  PromptIcon::Warning);
        return false;
    }
    RecordDiskFile(path);
    SetModifiedFlag(false);
    return true;
}

void CDocument::RecordDiskFile(const char* path)
{
    m_diskFile = DiskFile();
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return;
    m_diskFile.known = true;
    m_diskFile.path = path;
    m_diskFile.device = st.st_dev;
    m_diskFile.inode = st.st_ino;
    m_diskFile.size = static_cast<unsigned long long>(st.st_size);
    m_diskFile.seconds = st.st_mtim.tv_sec;
    m_diskFile.nanoseconds = st.st_mtim.tv_nsec;
}

bool CDocument::ChangedOnDisk(const char* path) const
{
    struct stat st;
    if (!m_diskFile.known || !path || ::stat(path, &st) != 0)
        return false;  // nothing read yet, or nothing there to replace
    const bool sameFile = st.st_dev == m_diskFile.device && st.st_ino == m_diskFile.inode;
    // Another file under the name this document used: replaced by a save of
    // another program. Another file under another name is not this one's.
    if (!sameFile)
        return m_diskFile.path == path;
    return static_cast<unsigned long long>(st.st_size) != m_diskFile.size || st.st_mtim.tv_sec != m_diskFile.seconds ||
           st.st_mtim.tv_nsec != m_diskFile.nanoseconds;
}

void CDocument::Serialize(CArchive&) {}

#include "editor/model/CDocument.h"

#include <string>

#include "editor/model/CArchive.h"
#include "editor/model/CArchiveException.h"
#include "foundation/CFile.h"
#include "foundation/CPromptService.h"
#include "foundation/ReplaceFile.h"

bool CDocument::OnNewDocument()
{
    m_bModified = false;
    m_strPathName = "";
    return true;
}

void CDocument::OnCloseDocument() {}

void CDocument::SetTitle(const char* title) { m_strTitle = title ? title : ""; }

void CDocument::SetPathName(const char* path, bool) { m_strPathName = path ? path : ""; }

bool CDocument::OnOpenDocument(const char* path)
{
    if (!path || !*path)
        return false;
    CDiskFile file;
    if (!file.Open(path, CFile::modeRead)) {
        OS_Prompt("Error", CStringFormat("Unable to open %s", path).c_str(), PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    CArchive ar(&file, CArchive::load, path, &file);
    try {
        Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const char* path)
{
    if (!path || !*path)
        return false;
    CMemFile data;
    CArchive ar(&data, CArchive::store, path);
    try {
        Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    // The route wrote the path itself (an export): the document itself is
    // not saved by that.
    if (ar.IsHandedOver())
        return true;
    std::string why = data.FailureReason().empty() ? "The map could not be written." : data.FailureReason();
    const std::vector<uint8_t>& bytes = data.Data();
    if (data.HasFailed() || !OS_ReplaceFile(path, bytes.data(), bytes.size(), &why)) {
        OS_Prompt("Error", CStringFormat("%s The map was not saved.", why.c_str()).c_str(), PromptButtons::Ok,
                  PromptIcon::Warning);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::Serialize(CArchive&) {}

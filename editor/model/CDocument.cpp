#include "editor/model/CDocument.h"

bool CDocument::OnNewDocument()
{
    m_bModified = false;
    m_strPathName = "";
    return true;
}

void CDocument::OnCloseDocument() {}

void CDocument::SetTitle(const char* title) { m_strTitle = title ? title : ""; }

void CDocument::SetPathName(const char* path, bool) { m_strPathName = path ? path : ""; }

bool CDocument::OnOpenDocument(const char*) { return false; }

bool CDocument::OnSaveDocument(const char*) { return false; }

#pragma once
// The framework's side of one open or save, handed to a document's
// Serialize: the direction, the file to read or write and its path. A route
// that lets another party (an importer, an exporter) work on the path itself
// closes the file first and opens it again afterwards; a save whose file was
// handed over that way is not written by the framework.
#include "foundation/CString.h"

class CFile;
class CDiskFile;

class CArchive {
public:
    enum Mode { load = 1, store = 2 };

    // disk: the file on disk behind a load, so that it can be closed and
    // opened again; null for a save, whose bytes the framework writes.
    CArchive(CFile* file, Mode mode, const char* path, CDiskFile* disk = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    // Null while the file is closed.
    CFile* GetFile() const { return m_closed ? nullptr : m_file; }
    const CString& GetPath() const { return m_path; }

    void CloseFile();
    // False when a load's file cannot be opened again.
    bool ReopenFile();
    bool IsHandedOver() const { return m_handedOver; }

private:
    CFile* m_file;
    Mode m_mode;
    CString m_path;
    CDiskFile* m_disk;
    bool m_closed = false;
    bool m_handedOver = false;
};

#pragma once
// The small part of a framework document that the map document needs: its
// title, its path name and the modified flag. It is a command target, so
// that the frame routes the document's commands to it. The frame and
// template that make and close documents live in the application shell.
#include "foundation/CCmdTarget.h"
#include "foundation/CString.h"

class CArchive;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override = default;

    // The framework's new-document step: the document starts unmodified.
    virtual bool OnNewDocument();
    // The framework's close step; the owner of the document deletes it.
    virtual void OnCloseDocument();
    // The framework's open and save of a native path through Serialize.
    // False when it failed (the document has said why); the document is
    // then as it was. A save is written beside the target and renamed over
    // it only when complete, so a failing route leaves the target untouched.
    // An open names on the console what a stopped save left beside the file
    // (its complete copy, unfinished temporaries), whether or not the file
    // opens. A save over the file this document read or wrote asks first
    // when that file has changed on disk since (another program, another
    // editor); No cancels the save.
    virtual bool OnOpenDocument(const char* path);
    virtual bool OnSaveDocument(const char* path);
    // True when the last open named on the console what stopped saves of
    // its file left.
    bool NamedSaveLeftovers() const { return m_namedSaveLeftovers; }
    // Reads or writes the document; fails by throwing CArchiveException.
    virtual void Serialize(CArchive& ar);

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const char* title);
    const CString& GetPathName() const { return m_strPathName; }
    // addToRecent is kept for the shell's recent-file list; the document
    // itself keeps no list.
    virtual void SetPathName(const char* path, bool addToRecent = true);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // The file at path as it is now becomes the one this document has read
    // or written (an open records it before reading, a save after writing).
    void RecordDiskFile(const char* path);
    // True when a save to path would replace the file this document read or
    // wrote and that file has changed on disk since: other contents, or
    // another file under the same name.
    bool ChangedOnDisk(const char* path) const;

protected:
    CString m_strTitle;
    CString m_strPathName;
    bool m_bModified = false;

private:
    bool m_namedSaveLeftovers = false;
    struct DiskFile {
        bool known = false;
        CString path;
        unsigned long long device = 0, inode = 0, size = 0;
        long long seconds = 0, nanoseconds = 0;
    } m_diskFile;
};

#pragma once
// Scope guard of the editor-wide progress-stepping mark: sets the mark for
// the scope and lowers it when the scope ends, however it ends.
class CProgressSteppingMark {
public:
    explicit CProgressSteppingMark(bool raised);
    ~CProgressSteppingMark();
    CProgressSteppingMark(const CProgressSteppingMark&) = delete;
    CProgressSteppingMark& operator=(const CProgressSteppingMark&) = delete;
};

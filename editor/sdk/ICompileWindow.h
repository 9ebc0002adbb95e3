#pragma once
// The "Map Compile" window of a document, as the document owns and feeds it.
// The console dialog implements it; the document deletes it with itself.
#include <memory>

class ICompileWindow {
public:
    virtual ~ICompileWindow() = default;
    virtual void AppendText(const char* text) = 0;
    // Shown or hidden; closing the window only hides it.
    virtual void Show(bool show) { (void)show; }
    virtual bool IsVisible() const { return false; }
    // Empties the text (on the user-interface thread).
    virtual void Clear() {}
};

// A new compile window from the shell, with the main frame as its owner; null
// when there is no widget application (a document without a shell then drops
// the text, as it does before its window exists).
std::unique_ptr<ICompileWindow> Sys_MakeCompileWindow();

#pragma once
// The "Map Compile" window of a document, as the document owns and feeds it.
// The console dialog implements it; the document deletes it with itself.
class ICompileWindow {
public:
    virtual ~ICompileWindow() = default;
    virtual void AppendText(const char* text) = 0;
};

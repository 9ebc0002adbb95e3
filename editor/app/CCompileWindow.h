#pragma once
// A document's "Map Compile" window: a console dialog that hides instead of
// closing, made on first use with the main frame as its owner.
#include <memory>

#include <QPointer>

#include "editor/sdk/ICompileWindow.h"

#include "editor/app/CConsoleDialog.h"

class CCompileWindow : public ICompileWindow {
public:
    // Null when there is no widget application (a document without a shell
    // then drops the text, as it does before its window exists).
    static std::unique_ptr<ICompileWindow> Make();
    // The window that new compile windows are owned by (the main frame).
    static void SetOwner(QWidget* owner);

    explicit CCompileWindow(QWidget* owner);
    ~CCompileWindow() override;

    void AppendText(const char* text) override;
    void Show(bool show) override;
    bool IsVisible() const override;
    void Clear() override;

    // Null once its owner has deleted it.
    CConsoleDialog* Dialog() const { return m_pDialog.data(); }

private:
    // Owned here; also a child of its owner, which may delete it first.
    QPointer<CConsoleDialog> m_pDialog;
};

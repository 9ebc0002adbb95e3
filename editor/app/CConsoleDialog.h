#pragma once
// A resizable modeless window showing a growing read-only text: the system
// console that Sys_printf writes into, and each document's "Map Compile"
// window. Its owner gives it its title, shows and hides it, and deletes it;
// the close button only hides it (or, while hide on close is off, does
// nothing).
#include "editor/app/CConsoleEdit.h"

#include <QByteArray>
#include <QDialog>
#include <QFont>
#include <QStringDecoder>

class CConsoleDialog : public QDialog {
public:
    CConsoleDialog();

    // Makes the window's controls as a hidden window of owner (may be null),
    // centred on it.
    bool Create(QWidget* owner);

    // Appends text (UTF-8) at the end; null or empty does nothing. Callable
    // from any thread: from another one the text is copied and handed to the
    // user-interface thread, and dropped if the window is gone by then.
    void AppendText(const char* text);

    void SetHideOnClose(bool hide) { m_bHideOnClose = hide; }
    bool HideOnClose() const { return m_bHideOnClose; }
    bool IsInitialised() const { return m_bInitialised; }
    CConsoleEdit& Edit() { return m_Edit; }

    // The console's text limit, in characters.
    static constexpr int kTextLimit = 1048576;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape and Enter close a dialog; here they follow the close button.
    void done(int result) override;

private:
    void OnInitDialog();
    void OnClose();
    void CenterOnOwner(QWidget* owner);
    void AppendOnThisThread(const QByteArray& bytes);

    CConsoleEdit m_Edit;
    bool m_bHideOnClose = true;
    bool m_bInitialised = false;
    QFont m_Font;
    // Tool output arrives in pieces that may split a character or a "\r\n".
    QStringDecoder m_Decoder{QStringDecoder::Utf8};
    bool m_bEndedWithCR = false;
};

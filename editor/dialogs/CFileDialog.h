#pragma once
// The open and save file dialogs of the main frame, taking the document's
// requests: the filter comes in the "Name (*.ext)|*.ext|...||" form, the
// default extension is added to a name typed without one, and saving asks
// before it overwrites unless the caller asks itself.
#include <QString>

#include "editor/sdk/IDocDialogs.h"
#include "foundation/CString.h"

class QWidget;

class CFileDialog {
public:
    // False when cancelled; path gets the native path chosen.
    static bool Ask(const IDocDialogs::FileRequest& request, QWidget* parent, CString* path);

    // "DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||" -> "DXF Files (*.dxf);;All Files (*.*)".
    static QString QtFilter(const char* filter);
    // name with ".ext" added when its last component has no extension.
    static QString WithDefaultExtension(const QString& name, const char* ext);
};

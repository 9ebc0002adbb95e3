#include "editor/dialogs/CFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString CFileDialog::QtFilter(const char* filter)
{
    // Pairs of a description and its patterns; the description names the
    // patterns already, as Qt shows them.
    const QStringList parts = QString::fromUtf8(filter ? filter : "").split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            entries << parts[i];
    return entries.join(";;");
}

QString CFileDialog::WithDefaultExtension(const QString& name, const char* ext)
{
    if (name.isEmpty() || !ext || !*ext || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + '.' + QString::fromUtf8(ext);
}

bool CFileDialog::Ask(const IDocDialogs::FileRequest& request, QWidget* parent, CString* path)
{
    QFileDialog dialog(parent, QString::fromUtf8(request.title), QString(), QtFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (request.save && !request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.defaultExt && *request.defaultExt)
        dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExt));
    // A proposal with a folder starts the dialog in that folder.
    const QFileInfo proposed(QString::fromUtf8(request.proposedName ? request.proposedName : ""));
    if (proposed.isAbsolute()) {
        if (proposed.isDir()) {
            dialog.setDirectory(proposed.absoluteFilePath());
        } else {
            dialog.setDirectory(proposed.absolutePath());
            dialog.selectFile(proposed.fileName());
        }
    } else {
        dialog.selectFile(proposed.filePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *path = WithDefaultExtension(dialog.selectedFiles().first(), request.defaultExt).toUtf8().constData();
    return true;
}

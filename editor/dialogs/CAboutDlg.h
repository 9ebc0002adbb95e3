#pragma once
// The About box: the program's icon, its name and version, and OK.
#include <QDialog>

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // The first of the three lines: the program's name and version.
    static QString VersionLine();
};

/*
 * Shows and edits one game's settings in a modal "Configure" dialog: its pak files, each tool's
 * program and extra command line, and the game's program, command line and folder. Nothing is held
 * back for OK: every edit and browse writes straight into the caller's CQuakeGameSettings as it
 * happens, through the textChanged handlers set up in the constructor. DoModal fills the widgets
 * from the settings first and only then runs the dialog. OK checks the game folder and may keep
 * the dialog open. Cancel only closes it, so edits already written stay in the settings.
 */
#include "plugin/quake/CQuakeConfig.h"
#include "plugin/quake/QuakePrefs.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDialogButtonBox>
#include <QSignalBlocker>
#include <cstdio>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "foundation/CPromptService.h"
#include "plugin/quake/CHScrollListBox.h"
#include "plugin/quake/CQuakeGame.h"

namespace {
// A null pointer gives an empty string. All paths and names cross between CString and Qt as UTF-8.
QString FromBytes(const char* text) { return QString::fromUtf8(text ? text : ""); }
CString Bytes(const QString& text) { return CString(text.toUtf8().constData()); }
}  // namespace

// Only builds the widgets and wires them up; nothing is read from the settings until OnInitDialog
// runs from DoModal.
CQuakeConfig::CQuakeConfig(CQuakeGameSettings* settings, const char* gameName, const char* filter, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_gameName(gameName ? gameName : ""), m_filter(filter ? filter : "")
{
    auto* layout = new QVBoxLayout(this);

    auto* paks = new QGroupBox("Pak Files", this);
    auto* paksLayout = new QHBoxLayout(paks);
    m_paks = new CHScrollListBox(paks);
    m_paks->setObjectName("paks1002");
    auto* pakButtons = new QVBoxLayout;
    m_add = new QPushButton("Add...", paks);
    m_add->setObjectName("add1003");
    m_remove = new QPushButton("Remove", paks);
    m_remove->setObjectName("remove1004");
    pakButtons->addWidget(m_add);
    pakButtons->addWidget(m_remove);
    pakButtons->addStretch();
    paksLayout->addWidget(m_paks, 1);
    paksLayout->addLayout(pakButtons);
    layout->addWidget(paks);

    auto* tools = new QGroupBox("Tools", this);
    auto* toolsLayout = new QGridLayout(tools);
    m_tools = new CHScrollListBox(tools);
    m_tools->setObjectName("tools1005");
    m_toolPath = new QLineEdit(tools);
    m_toolPath->setObjectName("toolPath1006");
    m_toolCmdLine = new QLineEdit(tools);
    m_toolCmdLine->setObjectName("toolCmdLine1007");
    m_browseTool = new QPushButton("...", tools);
    m_browseTool->setObjectName("browseTool1008");
    toolsLayout->addWidget(m_tools, 0, 0, 1, 3);
    toolsLayout->addWidget(new QLabel("Location", tools), 1, 0);
    toolsLayout->addWidget(m_toolPath, 1, 1);
    toolsLayout->addWidget(m_browseTool, 1, 2);
    toolsLayout->addWidget(new QLabel("Additional Command Line", tools), 2, 0);
    toolsLayout->addWidget(m_toolCmdLine, 2, 1, 1, 2);
    layout->addWidget(tools);

    auto* game = new QGroupBox("Game .EXE", this);
    auto* gameLayout = new QGridLayout(game);
    m_exePath = new QLineEdit(game);
    m_exePath->setObjectName("exePath1009");
    m_browseExe = new QPushButton("...", game);
    m_browseExe->setObjectName("browseExe1010");
    m_exeCmdLine = new QLineEdit(game);
    m_exeCmdLine->setObjectName("exeCmdLine1011");
    m_gameDir = new QLineEdit(game);
    m_gameDir->setObjectName("gameDir1012");
    m_browseDir = new QPushButton("...", game);
    m_browseDir->setObjectName("browseDir1013");
    gameLayout->addWidget(new QLabel("Location", game), 0, 0);
    gameLayout->addWidget(m_exePath, 0, 1);
    gameLayout->addWidget(m_browseExe, 0, 2);
    gameLayout->addWidget(new QLabel("Additional Command Line", game), 1, 0);
    gameLayout->addWidget(m_exeCmdLine, 1, 1, 1, 2);
    gameLayout->addWidget(new QLabel("Game Directory", game), 2, 0);
    gameLayout->addWidget(m_gameDir, 2, 1);
    gameLayout->addWidget(m_browseDir, 2, 2);
    m_gameDirNote = new QLabel(game);
    m_gameDirNote->setObjectName("gameDirNote");
    m_gameDirNote->setWordWrap(true);
    gameLayout->addWidget(m_gameDirNote, 3, 1, 1, 2);
    layout->addWidget(game);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAddPak(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemovePak(); });
    connect(m_tools, &QListWidget::currentRowChanged, this, [this](int row) { OnSelectTool(row); });
    connect(m_browseTool, &QPushButton::clicked, this, [this] { OnBrowseTool(); });
    connect(m_browseExe, &QPushButton::clicked, this, [this] { OnBrowseExe(); });
    connect(m_browseDir, &QPushButton::clicked, this, [this] { OnBrowseGameDir(); });
    // Each game edit writes its field on every keystroke, and also when the dialog sets the text
    // itself, which is why OnInitDialog and the browse buttons need no further copying.
    connect(m_exePath, &QLineEdit::textChanged, this, [this](const QString& t) { m_settings->exePath = Bytes(t); });
    connect(m_exeCmdLine, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_settings->exeCmdLine = Bytes(t); });
    connect(m_gameDir, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_settings->gameDir = Bytes(t);
        UpdateGameDirNote();
    });
    // Writes into the selected tool, or nowhere while m_selectedTool is -1; OnSelectTool relies on
    // that while it loads another tool's texts.
    connect(m_toolPath, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (CQuakeTool* tool = SelectedTool())
            tool->m_exePath = Bytes(t);
    });
    connect(m_toolCmdLine, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (CQuakeTool* tool = SelectedTool())
            tool->m_cmdLine = Bytes(t);
    });
}

// Without settings, or when the running application is not a widgets QApplication, no dialog is
// made and the result is false, as for Cancel.
bool CQuakeConfig::Run(CQuakeGameSettings* settings, const char* gameName, const char* filter)
{
    if (!settings || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    CQuakeConfig dialog(settings, gameName, filter, QApplication::activeWindow());
    return dialog.DoModal() == QDialog::Accepted;
}

CQuakeTool* CQuakeConfig::SelectedTool()
{
    // m_selectedTool is -1 before any tool is shown and while a row is being loaded, and any index
    // outside the tools gives null.
    if (m_selectedTool < 0 || m_selectedTool >= int(m_settings->tools.size()))
        return nullptr;
    return &m_settings->tools[size_t(m_selectedTool)];
}

void CQuakeConfig::OnInitDialog()
{
    setWindowTitle(FromBytes(CString("Configure ") + m_gameName));
    m_paks->ResetContent();
    for (const CString& path : m_settings->pakPaths)
        m_paks->AddString(FromBytes(path));
    if (m_settings->pakPaths.empty())
        m_remove->setEnabled(false);
    else
        m_paks->setCurrentRow(0);

    {
        // Blocked so that clearing and refilling the list does not emit currentRowChanged and load
        // rows half-filled.
        const QSignalBlocker block(m_tools);
        m_tools->ResetContent();
        for (const CQuakeTool& tool : m_settings->tools)
            m_tools->AddString(FromBytes(tool.m_name));
    }
    // With no tools, the list and every tool control stay disabled and m_selectedTool stays -1, so
    // the edits can write to nothing.
    const bool tools = !m_settings->tools.empty();
    for (QWidget* w : {static_cast<QWidget*>(m_tools), static_cast<QWidget*>(m_toolPath),
                       static_cast<QWidget*>(m_browseTool), static_cast<QWidget*>(m_toolCmdLine)})
        w->setEnabled(tools);
    if (tools) {
        // The row change is blocked and OnSelectTool is called directly, so the first tool loads
        // exactly once.
        const QSignalBlocker block(m_tools);
        m_tools->setCurrentRow(0);
        OnSelectTool(0);
    }

    // Copies of the texts: setting the first edit writes through before the
    // others are shown.
    const CString exe = m_settings->exePath, cmdLine = m_settings->exeCmdLine, dir = m_settings->gameDir;
    m_exePath->setText(FromBytes(exe));
    m_exeCmdLine->setText(FromBytes(cmdLine));
    m_gameDir->setText(FromBytes(dir));
    UpdateGameDirNote();
}

// Example: with ownFolder "id1" and a game folder holding no "id1" directory, the note reads "The
// folder that holds id1 (not id1 itself): this one holds no id1 folder." An empty game folder gets
// only the first part, and an empty ownFolder clears the note.
void CQuakeConfig::UpdateGameDirNote()
{
    const CString& own = m_settings->ownFolder;
    if (own.IsEmpty()) {
        m_gameDirNote->clear();
        return;
    }
    CString note = "The folder that holds " + own + " (not " + own + " itself)";
    const CString dir = m_settings->gameDir;
    struct stat st;
    if (!dir.IsEmpty() &&
        !(::stat((QuakeFromSettingsFolder(dir) + "/" + own).c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        note += ": this one holds no " + own + " folder";
    m_gameDirNote->setText(FromBytes(note + "."));
}

void CQuakeConfig::OnOK()
{
    // A folder that cannot hold the game's maps is taken only when the user
    // says so: every compile would stop on it.
    const CString dir = m_settings->gameDir;
    // An empty folder is not checked and is always accepted.
    const CString fault =
        dir.IsEmpty() ? CString() : CQuakeGame::GameFolderFault(QuakeFromSettingsFolder(dir), m_settings->ownFolder);
    if (!fault.IsEmpty()) {
        const CString own = m_settings->ownFolder;
        const CString text = "The Game Directory " + fault + ": it must be the folder that holds " + own +
                             ", or no compile can write its map where the game reads it.\n\nKeep it anyway?";
        // Any answer but Yes leaves the dialog open with focus on the folder edit, so the user can
        // correct it.
        if (OS_Prompt("Game Directory", text.c_str(), PromptButtons::YesNo, PromptIcon::Warning) != IDYES) {
            m_gameDir->setFocus();
            return;
        }
    }
    accept();
}

int CQuakeConfig::DoModal()
{
    OnInitDialog();
    return exec();
}

void CQuakeConfig::OnSelectTool(int row)
{
    if (row < 0 || row >= int(m_settings->tools.size()))
        return;
    // Cleared before the texts are set: the edits' handlers would otherwise write the new tool's
    // texts into the tool shown before.
    m_selectedTool = -1;
    const CQuakeTool tool = m_settings->tools[size_t(row)];
    m_toolPath->setText(FromBytes(tool.m_exePath));
    m_toolCmdLine->setText(FromBytes(tool.m_cmdLine));
    m_selectedTool = row;
}

QString CQuakeConfig::PakFilter() const
{
    // "*.pak;*.wad" -> "Quake Texture Files (*.pak *.wad)", all files after it.
    QString patterns = FromBytes(m_filter);
    // Qt name filters separate patterns with spaces, not semicolons.
    patterns.replace(';', ' ');
    return QString("%1 Texture Files (%2);;All Files (*)").arg(FromBytes(m_gameName), patterns);
}

QString CQuakeConfig::ExeFilter() { return "All Files (*);;Executable Files (*.exe)"; }

CString CQuakeConfig::AskFile(const CString& title, const QString& filter, const QString& selectedFilter,
                              const char* suffix, const CString& start)
{
    QFileDialog files(this, FromBytes(title));
    // Qt's own dialog is used, so the filter flags set below apply.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setNameFilter(filter);
    files.selectNameFilter(selectedFilter);
    // Archives and programs copied from other systems often carry other
    // letter case; names stay as they are on disk.
    files.setFilter(files.filter() & ~QDir::CaseSensitive);
    // The suffix is added only to a typed name that has none; an empty suffix adds nothing.
    if (suffix && *suffix)
        files.setDefaultSuffix(suffix);
    if (!start.IsEmpty())
        files.selectFile(FromBytes(start));
    // Cancel, or no file chosen, gives an empty path, and every caller takes that as nothing to
    // do.
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return CString();
    return Bytes(files.selectedFiles().first());
}

void CQuakeConfig::OnAddPak()
{
    // The default suffix comes from the first pattern: "*.pak;*.wad" becomes "*.pak", then "pak".
    // A filter that does not start with "*." is kept whole after the cut at ';'.
    CString suffix = m_filter;
    if (const int semi = suffix.Find(';'); semi >= 0)
        suffix = suffix.Left(semi);
    if (suffix.Left(2) == CString("*."))
        suffix = suffix.Mid(2);
    const QString filter = PakFilter();
    const CString path =
        AskFile(CString("Add ") + m_gameName + " Pak File", filter, filter.section(";;", 0, 0), suffix, CString());
    if (path.IsEmpty())
        return;
    // Paths and list rows are appended together, so a row's index is always its index in pakPaths;
    // OnRemovePak relies on this.
    m_settings->pakPaths.push_back(path);
    const int row = m_paks->AddString(FromBytes(path));
    m_paks->setCurrentRow(row);
    m_remove->setEnabled(true);
}

void CQuakeConfig::OnRemovePak()
{
    const int row = m_paks->currentRow();
    if (row < 0 || row >= int(m_settings->pakPaths.size()))
        return;
    m_settings->pakPaths.erase(m_settings->pakPaths.begin() + row);
    // DeleteString gives the count of rows left, which is zero or less when the list is empty.
    const int left = m_paks->DeleteString(row);
    if (left <= 0) {
        m_remove->setEnabled(false);
        return;
    }
    // The same row stays current, or the new last row when the last one went: with three rows,
    // removing row 2 leaves two and selects row 1.
    m_paks->setCurrentRow(row < left ? row : left - 1);
}

void CQuakeConfig::OnBrowseTool()
{
    CQuakeTool* tool = SelectedTool();
    if (!tool)
        return;
    const CString path =
        AskFile(CString("Locate ") + tool->m_name + " Executable", ExeFilter(), "All Files (*)", "", tool->m_exePath);
    if (!path.IsEmpty())
        m_toolPath->setText(FromBytes(path));
}

void CQuakeConfig::OnBrowseExe()
{
    const CString path = AskFile(CString("Locate ") + m_gameName + " Executable", ExeFilter(), "All Files (*)", "",
                                 Bytes(m_exePath->text()));
    if (path.IsEmpty())
        return;
    m_exePath->setText(FromBytes(path));
    // The folder part of a path is never longer than the path itself, so its length plus one is
    // room enough.
    std::vector<char> folder(path.GetLength() + 1);
    Sys_GetDirectory(path, folder.data(), int(folder.size()));
    // Choosing the game's program also sets the game folder to the program's folder, which writes
    // through and updates the note.
    m_gameDir->setText(FromBytes(folder.data()));
}

void CQuakeConfig::OnBrowseGameDir()
{
    char folder[1024];
    const QByteArray start = m_gameDir->text().toUtf8();
    // A starting folder longer than the buffer is cut short to fit it.
    std::snprintf(folder, sizeof folder, "%s", start.constData());
    if (Sys_BrowseForFolder("Browse For Game Directory", folder, sizeof folder))
        m_gameDir->setText(FromBytes(folder));
}

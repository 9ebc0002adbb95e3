#include "editor/dialogs/CFilterEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolTip>

#include "editor/dialogs/CSystemSound.h"

CFilterEdit::CFilterEdit(QWidget* parent) : QLineEdit(parent) {}

bool CFilterEdit::Refuses(int filter, int ch)
{
    if ((filter & kLetters) && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
        return true;
    if ((filter & kDigits) && ch >= '0' && ch <= '9')
        return true;
    if ((filter & kPunctuation) && ((ch >= 33 && ch <= 44) || ch == 47 || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96)))
        return true;
    if ((filter & kBackspace) && ch == 8)
        return true;
    if ((filter & kMinus) && ch == '-')
        return true;
    if ((filter & kSpace) && ch == ' ')
        return true;
    if ((filter & kPeriod) && ch == '.')
        return true;
    return false;
}

bool CFilterEdit::RefusesAny(int filter, const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 32 && Refuses(filter, c.unicode()))
            return true;
    return false;
}

void CFilterEdit::Refuse(const QString& what)
{
    m_lastRefusal = what;
    CSystemSound::Play("SystemExclamation");
    QToolTip::showText(mapToGlobal(QPoint(0, height())), what, this);
}

void CFilterEdit::PasteFiltered(const QString& text)
{
    if (isReadOnly())
        return;
    // A line edit takes one line: what follows a line break is not pasted.
    QString line = text;
    const qsizetype end = line.indexOf(QRegularExpression("[\r\n]"));
    if (end >= 0)
        line.truncate(end);
    if (RefusesAny(m_filter, line)) {
        Refuse(QStringLiteral("\"%1\" was not pasted: this field cannot take all of it.").arg(line));
        return;
    }
    insert(line);
}

void CFilterEdit::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Paste) {
        PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        event->accept();
        return;
    }
    // Other shortcuts (Ctrl+C and the like) carry control characters and
    // pass; backspace is the one control key a filter may refuse.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
        if (Refuses(m_filter, 8)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && !(event->modifiers() & Qt::ControlModifier)) {
        const int ch = text.at(0).unicode();
        if (ch >= 32 && Refuses(m_filter, ch)) {
            Refuse(QStringLiteral("\"%1\" cannot be typed in this field.").arg(text));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CFilterEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    QString kept;
    for (const QChar c : commit)
        if (!Refuses(m_filter, c.unicode()))
            kept.append(c);
    if (kept == commit) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    Refuse(QStringLiteral("\"%1\" cannot be typed in this field.").arg(commit));
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}

void CFilterEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The menu's Paste goes through the filter as the key does. Newer Qt
    // names the action; older Qt gives only its text with the shortcut.
    const QString pasteKey = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(pasteKey)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
        }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CFilterEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The X selection pasted with the middle button is pasted text too.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CFilterEdit::dropEvent(QDropEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasText() && RefusesAny(m_filter, event->mimeData()->text())) {
        Refuse(QStringLiteral("\"%1\" was not dropped: this field cannot take all of it.").arg(event->mimeData()->text()));
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

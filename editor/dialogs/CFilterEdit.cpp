#include "editor/dialogs/CFilterEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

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

void CFilterEdit::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts (Ctrl+V and the like) carry control characters and pass, so
    // pasting stays unfiltered; backspace is the one control key a filter
    // may refuse.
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
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}

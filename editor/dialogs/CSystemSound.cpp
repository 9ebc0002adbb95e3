#include "editor/dialogs/CSystemSound.h"

#include <QApplication>
#include <cstring>

namespace {
CSystemSound::Player& Installed()
{
    static CSystemSound::Player player;
    return player;
}
}  // namespace

void CSystemSound::Play(const char* alias)
{
    if (Installed()) {
        Installed()(alias ? alias : "");
        return;
    }
    if (alias && std::strcmp(alias, "SystemExclamation") == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

CSystemSound::Player CSystemSound::SetPlayer(Player player)
{
    Player previous = std::move(Installed());
    Installed() = std::move(player);
    return previous;
}

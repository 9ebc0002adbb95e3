#pragma once
// Drives the modal dialog that the next modal run shows: the action runs once
// the run's event loop has started, with the dialog on top; a dialog the
// action leaves open fails the test and is cancelled, so no test can hang.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

inline void WhenModalShows(std::function<void(QDialog*)> action)
{
    QTimer::singleShot(0, [action] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog was shown";
            return;
        }
        action(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

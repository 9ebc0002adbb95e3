#pragma once
// Answers the editor's next input line as the test program has it: a window
// once a widget application exists (a test before this one may have made
// it), else the prompt service's line. So a test holds whatever ran before
// it in the same program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "editor/dialogs/CInputLineWindow.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "tests/support/ScriptedPrompts.h"

// text is the line's text when OK is pressed (ok), else the line is
// cancelled. What the prompt service's shown list gets of it.
inline std::vector<std::string> AnswerInputLine(ScriptedPrompts& prompts, const char* title, const char* text,
                                                bool ok)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        prompts.ExpectLine(text, ok);
        return {std::string(title) + "|"};
    }
    const std::string wanted = title, line = text;
    WhenModalShows([wanted, line, ok](QDialog* d) {
        auto* window = dynamic_cast<CInputLineWindow*>(d);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), wanted);
        window->Edit()->setText(QString::fromUtf8(line.c_str()));
        // OK is off for a line that may not be empty: then as cancelled.
        if (ok)
            QTest::mouseClick(window->OkButton(), Qt::LeftButton);
        if (window->isVisible())
            window->reject();
    });
    return {};
}

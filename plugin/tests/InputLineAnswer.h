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

#include <QLabel>

// text is the line's text when OK is pressed (ok), else the line is
// cancelled with its Cancel button. label is what the line says its field
// takes. What the prompt service's shown list gets of it.
inline std::vector<std::string> AnswerInputLine(ScriptedPrompts& prompts, const char* title, const char* label,
                                                const char* text, bool ok)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        prompts.ExpectLine(text, ok);
        return {std::string(title) + "|" + label};
    }
    const std::string wanted = title, said = label, line = text;
    WhenModalShows([wanted, said, line, ok](QDialog* d) {
        auto* window = dynamic_cast<CInputLineWindow*>(d);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), wanted);
        EXPECT_EQ(window->Label()->text().toStdString(), said);
        EXPECT_TRUE(window->Label()->isVisible());
        window->Edit()->setText(QString::fromUtf8(line.c_str()));
        // OK is off for a line that may not be empty: then as cancelled.
        if (ok)
            QTest::mouseClick(window->OkButton(), Qt::LeftButton);
        if (window->isVisible())
            QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    });
    return {};
}

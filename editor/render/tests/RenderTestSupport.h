#pragma once
// Shared by the renderer's tests: a started renderer on a real headless
// context, a recorder of the calls the state cache makes, and the Qt GUI
// application that font rasterising and Qt contexts need.
#include "editor/render/RGL.h"
#include "editor/render/tests/EglContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh EGL context made current, the renderer started on it. Textures
// left on either list are deleted at the end, and the partition is back at
// its real size.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    EglContext m_context{64, 64};
};

// Deletes every texture record on both lists.
void DeleteAllTextures();

// While alive, every call the state cache makes through its table is also
// written to the log as "Name(args)"; the calls still reach OpenGL.
class DispatchRecorder {
public:
    DispatchRecorder();
    ~DispatchRecorder();
    const std::vector<std::string>& Calls() const;
    void Clear();
    // The calls whose text starts with prefix.
    std::vector<std::string> Matching(const char* prefix) const;
};

// The application object for QFont and Qt contexts: on the X display when
// there is one (Qt contexts need it), else offscreen. False when none can
// be made.
bool EnsureGuiApplication();
bool GuiHasDisplay();

#pragma once
// Makes the document's selection handles from the views' handle classes:
// drag/rotate arrows, scale arrows and 2D scale boxes. The application
// installs it (Install) before documents make handles.
#include "editor/model/ISelectionHandleFactory.h"

class CSelectionHandleFactory final : public ISelectionHandleFactory {
public:
    CManipulator* MakeHandle(COrvexDoc* doc, const SelectionHandleSetup& setup) override;
    // Puts the one factory in sysSelectionHandleFactory; returns the
    // previous factory.
    static ISelectionHandleFactory* Install();
};

#pragma once
// What the three brush creators share: they live on the plug-in's heap and
// give themselves back through Release.
#include "editor/model/CObjectCreator.h"

class CMakeBrushCreator : public CObjectCreator {
public:
    ~CMakeBrushCreator() override;
    void Release() override;
};

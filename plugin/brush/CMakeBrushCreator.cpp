#include "plugin/brush/CMakeBrushCreator.h"

CMakeBrushCreator::~CMakeBrushCreator() = default;

void CMakeBrushCreator::Release() { delete this; }

#include "editor/sdk/CProgressSteppingMark.h"

#include "editor/sdk/SysGlobals.h"

CProgressSteppingMark::CProgressSteppingMark(bool raised) { sysProgressStepping = raised; }

CProgressSteppingMark::~CProgressSteppingMark() { sysProgressStepping = false; }

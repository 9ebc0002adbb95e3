#include "editor/app/CProgressSteppingMark.h"

#include "editor/app/SysGlobals.h"

CProgressSteppingMark::CProgressSteppingMark(bool raised) { sysProgressStepping = raised; }

CProgressSteppingMark::~CProgressSteppingMark() { sysProgressStepping = false; }

#pragma once
// The Quake 3 document data: the Quake data with the brush menu's contents
// and surface-value selections.
#include "plugin/quake/CQuakeUserData.h"

class CQuake3UserData : public CQuakeUserData {
public:
    using CQuakeUserData::CQuakeUserData;

protected:
    bool HasSurfaceItems() const override { return true; }
};

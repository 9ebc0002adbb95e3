#include "plugin/quake/CQuake3Map.h"

CQuake3Map::~CQuake3Map() = default;

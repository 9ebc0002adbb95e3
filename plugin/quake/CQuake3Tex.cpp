#include "plugin/quake/CQuake3Tex.h"

void CQuake3Tex::KeepHeader(int width, int height, int bytesPerTexel, bool valid)
{
    m_headerRead = true;
    m_headerValid = valid;
    m_headerWidth = valid ? width : 0;
    m_headerHeight = valid ? height : 0;
    m_bytesPerTexel = valid ? bytesPerTexel : 3;
}

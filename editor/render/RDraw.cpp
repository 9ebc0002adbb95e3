#include "editor/render/RDraw.h"

#include "editor/sdk/RGeometry.h"

#include <GL/gl.h>

#include <cstring>

void R_DrawStringXYZ(float x, float y, float z, int listBase, const char* text)
{
    if (!text || !*text) return;
    glRasterPos3f(x, y, z);
    glListBase(GLuint(listBase));
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void R_DrawStringXYZ(const vec3& pos, int listBase, const char* text)
{
    R_DrawStringXYZ(pos.x, pos.y, pos.z, listBase, text);
}

void R_DrawStringXY(float x, float y, int listBase, const char* text) { R_DrawStringXYZ(x, y, 0.0f, listBase, text); }

void R_DrawBox(const vec3& mins, const vec3& maxs)
{
    // Corners as R_ExtractBBoxPoints orders them; each face counter-clockwise
    // seen from outside.
    static const int kFaces[6][4] = {
        {0, 3, 2, 1},  // top
        {4, 5, 6, 7},  // bottom
        {4, 7, 3, 0},  // min y
        {6, 5, 1, 2},  // max y
        {5, 4, 0, 1},  // min x
        {7, 6, 2, 3},  // max x
    };
    vec3 p[8];
    R_ExtractBBoxPoints(mins, maxs, p);
    glBegin(GL_QUADS);
    for (const auto& face : kFaces)
        for (int i : face) glVertex3f(p[i].x, p[i].y, p[i].z);
    glEnd();
}

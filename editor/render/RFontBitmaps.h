#pragma once
// Bitmap fonts as display lists: one list per glyph code, drawn with
// glListBase and glCallLists of the text's bytes.
class QFont;

// Rasterises the glyphs first .. first + count - 1 of the font into the
// lists listBase + first ... as glBitmap calls that advance the raster
// position. Glyph codes are Windows-1252 bytes. Needs a current context and
// a Qt GUI application object. The glyphs are made in the display's device
// pixels (the application's highest device-pixel ratio), as Qt draws the
// font in its own widgets. False when there is nothing to make.
bool R_glUseFontBitmaps(const QFont& font, int first, int count, int listBase);

#pragma once
// Number and path text for the game plug-in. Numbers in map text, tool
// options and point files are read and written in the "C" form whatever the
// user's locale is, since the game tools read them that way.
#include "foundation/CString.h"

// Reads a float the way atof does in the "C" locale: leading blanks, an
// optional sign, the longest number that fits; 0 when there is none.
float QuakeParseFloat(const char* text);
// The same in double precision: the value the text gives, which a float
// would round ("1050.4650878906" is another plane to the tools as
// 1050.4651). A number too large for a double reads as infinity.
double QuakeParseDouble(const char* text);
// The same for a decimal integer (atoi); a value of 32 bits written
// unsigned ("4294967295") gives its bits (-1), as the compilers read it;
// values past that are clamped.
int QuakeParseInt(const char* text);
// Whether text is one number and nothing else, read as QuakeParseDouble
// reads it: an optional sign, digits with an optional point and exponent
// (or "inf" and "nan" as the C library reads them). Text that only starts
// with a number ("0x10", "1.5.2"), no number at all (".", "-", "") and a
// number too large for a double (400 digits) are not.
bool QuakeIsNumber(const char* text);
// Whether text is a decimal number too large for a double ("1e999", 400
// digits), which the C library reads as infinite.
bool QuakeIsOverflowingNumber(const char* text);
// Both at once, the text read once: whether it is one number
// (QuakeIsNumber), and in *value what QuakeParseDouble reads from it.
bool QuakeReadNumber(const char* text, double* value);
// The same for a decimal integer: an optional sign and digits only, of a
// value that 32 bits hold, signed or not.
bool QuakeIsInteger(const char* text);
// Both at once, the text read once: whether it is an integer
// (QuakeIsInteger), and in *value what QuakeParseInt reads from it.
bool QuakeReadInteger(const char* text, int* value);
// Whether text is three numbers separated by blanks, as an "origin" is.
bool QuakeIsThreeNumbers(const char* text);
// Appends v in the general notation with at most 6 significant digits
// (1, 0.5, 0.333333, 1e+06), as printf's "%g" writes it in the "C" locale.
void QuakeAppendFloat(std::string& out, float v);
// Appends v as the shortest decimal that reads back to the same value, in
// plain notation (never an exponent), whole numbers without a point; a value
// that is not finite is written as 0.
void QuakeAppendShortest(std::string& out, double v);
// The same for a float: the shortest decimal that reads back to that float.
void QuakeAppendShortest(std::string& out, float v);
// Appends a decimal integer.
void QuakeAppendInt(std::string& out, long long v);

// The path with the text after the last '.' of its last component replaced
// by ext; a last component without '.' gets "." + ext appended.
CString QuakeReplaceExtension(const char* path, const char* ext);
// The last component of path. Only '/' separates: a '\' or ':' is part
// of a name on this system.
CString QuakeFileName(const char* path);
// Everything before the last component, without the separator; "" if none.
CString QuakeFolderOf(const char* path);

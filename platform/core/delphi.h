#pragma once
// String helpers with the exact rules the programs' algorithms were written against:
// 1-based positions, clamping Copy/Delete, StrToInt with its error text.
#include <QString>

namespace plat {

int Pos(const QString& sub, const QString& s);                 // 1-based, 0 when absent
QString Copy(const QString& s, int index, int count);          // clamps like Delphi
void Delete(QString& s, int index, int count);                 // clamps like Delphi
// Accepts leading blanks, a sign and $hex; fails on trailing characters, empty text and 32-bit
// overflow with ConvertError("'x' is not a valid integer value").
int StrToInt(const QString& s);
int StrToIntDef(const QString& s, int def);
QString IntToStr(qint64 v);
QString Trim(const QString& s);      // removes characters <= ' ' at both ends
QString UpperCase(const QString& s); // ASCII letters only
QString LowerCase(const QString& s);
bool SameText(const QString& a, const QString& b);
int CompareText(const QString& a, const QString& b);

} // namespace plat

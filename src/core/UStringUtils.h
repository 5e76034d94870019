#pragma once

#include <QString>
#include <QtGlobal>

// Text helpers with the exact rules the stored formats rely on.

// Removes leading and trailing blanks and control characters (every
// character up to and including U+0020); other spaces stay.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Whole numbers in decimal, or hexadecimal after "$", "0x" or "0X"; an
// optional sign and leading blanks; anything else gives the default. The
// 64-bit forms read up to 16 hexadecimal digits as the bits they are; the
// 32-bit form reads 0x80000000 to 0xFFFFFFFF as negative numbers.
bool TryStrToInt64(const QString& s, qint64& value);
qint64 StrToInt64Def(const QString& s, qint64 def);
bool TryStrToInt(const QString& s, int& value);
int StrToIntDef(const QString& s, int def);

// Boolean texts: "0" is false, any other whole number true, "True"/"False"
// in any letter case; anything else gives the default.
bool TryStrToBool(const QString& s, bool& value);
bool StrToBoolDef(const QString& s, bool def);
// Switches written by hand in task files: any whole number as above (0
// false, others true), or "true"/"false", "yes"/"no" in any letter case.
bool TryStrToSwitch(const QString& s, bool& value);
// "-1" / "0", or "True" / "False" with useBoolStrs.
QString BoolToStr(bool value, bool useBoolStrs = false);

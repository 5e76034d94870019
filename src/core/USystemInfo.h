#pragma once

#include <QString>

// Name, version, kernel build and 32/64-bit edition of the system.
QString GetOSVersionText();
bool IsOS64Bit();
QString GetSystemLanguageName();
QString GetSystemDecimalSeparator();
// The system, its language and decimal separator, one per line (CR LF).
QString GetBaseSystemInfo();
// Version of a program file: ours carries the build's version; other files
// have none and give "x.x.x.x".
QString GetFileVersion(const QString& fileName);
QString GetProgramVersionText();
QString GetFixedFileVersionText(const QString& fileName);
// "x64" for a 64-bit ELF file, "x86" otherwise (also for a missing file).
QString GetFileArchitecture(const QString& fileName);
// True when some socket listens on the TCP port (any local address).
bool IsPortListening(int port);

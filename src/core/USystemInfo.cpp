/*
 * Gathers facts about the running system and the program file for reports and checks: the
 * distribution name from /etc/os-release, kernel and machine from uname, the locale's language and
 * decimal separator, the program's own version from the SV_VERSION build define, an ELF file's
 * class, and whether a local TCP port has a listener. Every function reads its sources afresh on
 * each call and keeps no state. Unreadable sources lead to fixed texts such as "Linux", "x.x.x.x"
 * or "x86".
 */
#include "USystemInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVersionNumber>
#include <sys/utsname.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef SV_VERSION
// Without the define, the program reports version 0.0.0.0.
#define SV_VERSION "0.0.0"
#endif

namespace {

QString OsReleaseName() {
  QFile f(QStringLiteral("/etc/os-release"));
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("Linux");
  QString pretty, name, version;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QString line = QString::fromUtf8(raw).trimmed();
    int eq = line.indexOf(u'=');
    if (eq < 0)
      continue;
    QString key = line.left(eq);
    QString value = line.mid(eq + 1);
    // Drops one pair of enclosing quotes, taking the last character as the closing one: "\"Foo
    // Linux\"" gives Foo Linux.
    if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')))
      value = value.mid(1, value.size() - 2);
    if (key == QLatin1String("PRETTY_NAME"))
      pretty = value;
    else if (key == QLatin1String("NAME"))
      name = value;
    else if (key == QLatin1String("VERSION_ID"))
      version = value;
  }
  // PRETTY_NAME wins; otherwise NAME and VERSION_ID are joined with a space, with "Linux" used
  // when NAME is missing.
  if (!pretty.isEmpty())
    return pretty;
  return (name.isEmpty() ? QStringLiteral("Linux") : name) +
         (version.isEmpty() ? QString() : u' ' + version);
}

QString ProgramPath() {
  // Before a QCoreApplication exists, the path comes from the /proc/self/exe link instead.
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

QString GetOSVersionText() {
  struct utsname u {};
  QString kernel, machine;
  if (uname(&u) == 0) {
    kernel = QString::fromUtf8(u.release);
    machine = QString::fromUtf8(u.machine);
  }
  // Either a machine name containing "64" or a 64-bit build of this program makes the text say
  // 64-bit.
  bool is64 = machine.contains(QLatin1String("64")) || sizeof(void*) == 8;
  return QStringLiteral("%1 (kernel %2, %3) %4")
      .arg(OsReleaseName(), kernel, machine,
           is64 ? QStringLiteral("64-bit") : QStringLiteral("32-bit"));
}

bool IsOS64Bit() {
  // Looks for "64" anywhere in the full text, which includes the machine name and the bit-width
  // word.
  return GetOSVersionText().contains(QLatin1String("64"));
}

QString GetSystemLanguageName() {
  return QLocale::languageToString(QLocale::system().language());
}

QString GetSystemDecimalSeparator() {
  return QLocale::system().decimalPoint();
}

QString GetBaseSystemInfo() {
  return GetOSVersionText() + QLatin1String("\r\nSystem Language: ") + GetSystemLanguageName() +
         QLatin1String("\r\nSystem Decimal Separator: ") + GetSystemDecimalSeparator();
}

QString GetFileVersion(const QString& fileName) {
  // Only the program's own file has a version: both paths are compared after symlinks are
  // resolved, and an empty file name is rejected.
  if (QFileInfo(fileName).canonicalFilePath() == QFileInfo(ProgramPath()).canonicalFilePath() &&
      !fileName.isEmpty()) {
    QVersionNumber v = QVersionNumber::fromString(QLatin1String(SV_VERSION));
    return QStringLiteral("%1.%2.%3.0")
        .arg(v.majorVersion())
        .arg(v.minorVersion())
        .arg(v.microVersion());
  }
  return QStringLiteral("x.x.x.x");
}

QString GetProgramVersionText() {
  return GetFileVersion(ProgramPath()) + QLatin1String(" (x64)");
}

QString GetFixedFileVersionText(const QString& fileName) {
  QString v = GetFileVersion(fileName);
  if (v == QLatin1String("x.x.x.x")) {
    // A file without a version reports ENODATA when it exists and ENOENT when it does not,
    // together with the system's message for that code.
    int code = QFileInfo::exists(fileName) ? ENODATA : ENOENT;
    return QStringLiteral("GetFileVersionInfo failed: (%1) %2")
        .arg(code)
        .arg(QString::fromLocal8Bit(strerror(code)));
  }
  QStringList p = v.split(u'.');
  return QStringLiteral("v%1.%2.%3 build %4").arg(p.value(0), p.value(1), p.value(2), p.value(3));
}

QString GetFileArchitecture(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("x86");
  // Reads only the four magic bytes and the class byte; shorter files and files of any other kind
  // count as x86.
  QByteArray head = f.read(5);
  // ELF magic, then EI_CLASS 2 for 64-bit objects.
  if (head.size() == 5 &&
      head.startsWith("\x7F"
                      "ELF") &&
      head[4] == 2)
    return QStringLiteral("x64");
  return QStringLiteral("x86");
}

namespace {

bool ListedInProcNet(const char* file, int port) {
  QFile f(QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Starts at 1 to skip the header line of the table.
  for (int i = 1; i < lines.size(); ++i) {
    QList<QByteArray> cols = lines[i].simplified().split(' ');
    // sl local_address rem_address st ...; state 0A is LISTEN.
    if (cols.size() < 4 || cols[3] != "0A")
      continue;
    int colon = cols[1].lastIndexOf(':');
    bool ok = false;
    // The port is the hexadecimal text after the last colon of local_address, so "0100007F:1F90"
    // gives 0x1F90 = 8080.
    int p = cols[1].mid(colon + 1).toInt(&ok, 16);
    if (ok && p == port)
      return true;
  }
  return false;
}

} // namespace

bool IsPortListening(int port) {
  if (port <= 0 || port > 65535)
    return false;
  // Both tables are read because IPv4 and IPv6 sockets are listed in separate files.
  if (QFile::exists(QStringLiteral("/proc/net/tcp")))
    return ListedInProcNet("/proc/net/tcp", port) || ListedInProcNet("/proc/net/tcp6", port);
  // Without /proc, a connection attempt on loopback tells the same.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return listening;
}

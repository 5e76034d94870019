/*
 * Builds the support text as four blocks joined by CRLF: program version, build line (version,
 * build date, compiler), library versions, and system details.
 */
#include "USupportInfo.h"

#include <QtGlobal>
#include <libpq-fe.h>
#include <libssh/libssh.h>

#include "UApp.h"
#include "USystemInfo.h"

#ifndef SV_VERSION
// A build without SV_VERSION reports 0.0.0.
#define SV_VERSION "0.0.0"
#endif

QString GetProgramBuildText() {
#if defined(__clang__)
  const QString compiler = QStringLiteral("clang " __clang_version__);
#elif defined(__GNUC__)
  const QString compiler = QStringLiteral("g++ " __VERSION__);
#else
  const QString compiler = QStringLiteral("unknown compiler");
#endif
  return QStringLiteral("Sorvanto %1, built %2 with %3")
      .arg(QStringLiteral(SV_VERSION), QStringLiteral(__DATE__), compiler);
}

QString GetLibraryVersionsText() {
  // PQlibVersion encodes major × 10000 + minor, so the division and the remainder give back the
  // two parts.
  const int pq = PQlibVersion();
  return QStringLiteral("Qt %1 (built with %2)\r\nlibpq %3.%4\r\nlibssh %5")
      .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))
      .arg(pq / 10000)
      .arg(pq % 10000)
      .arg(QString::fromLatin1(ssh_version(0)));
}

QString GetSupportInfo() {
  // Without an application object, only the base system details are given.
  const QString system = TApp::App ? TApp::App->GetSystemInfo() : GetBaseSystemInfo();
  return QStringLiteral("Program: ") + GetProgramVersionText() + QStringLiteral("\r\n") +
         GetProgramBuildText() + QStringLiteral("\r\n") + GetLibraryVersionsText() +
         QStringLiteral("\r\n") + system;
}

/*
 * Builds the "Check for Upgrade" text. Run reads VersionUrl from the settings and accepts it only
 * as an https address with a host. Fetch downloads the file through TReplyWait with a size cap,
 * and Compare turns the file's first line into a version number to weigh against the installed
 * one. Failures to read the settings or to fetch the file become part of the text instead of
 * leaving Run.
 */
#include "UUpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QVersionNumber>

#include "UException.h"
#include "UReplyWait.h"
#include "USupportSettings.h"

#ifndef SV_VERSION
#define SV_VERSION "0.0.0"
#endif

// 15 seconds for the fetch.
int TUpdateCheck::TimeoutMs = 15000;

namespace {

const QString PackageManager =
    QStringLiteral("Updates come with the system's package manager (on Debian: apt update, "
                   "then apt upgrade).");
// A version file is a line of a version number; anything longer is not one.
constexpr qint64 MaxVersionFile = 1024;

QString Installed(const QString& version) {
  return QStringLiteral("Sorvanto %1 is installed.").arg(version);
}

} // namespace

QString TUpdateCheck::InstalledVersion() {
  // Passing the version through QVersionNumber keeps only the leading numeric parts, so
  // "1.4.0-rc1" gives "1.4.0".
  return QVersionNumber::fromString(QLatin1String(SV_VERSION)).toString();
}

QString TUpdateCheck::Compare(const QString& installed, const QByteArray& versionFile,
                              const QUrl& from) {
  // Only a version number is shown from the file, never other text of it.
  static const QRegularExpression number(QStringLiteral(R"(^\s*v?(\d+(?:\.\d+){0,3})\s*$)"));
  const QString firstLine = QString::fromUtf8(versionFile).section(u'\n', 0, 0);
  const QRegularExpressionMatch m = number.match(firstLine);
  if (!m.hasMatch())
    return Installed(installed) +
           QStringLiteral("\n\n%1 holds no version number.\n\n").arg(from.toDisplayString()) +
           PackageManager;
  const QVersionNumber latest = QVersionNumber::fromString(m.captured(1));
  const QVersionNumber mine = QVersionNumber::fromString(installed);
  // Versions compare part by part as numbers, so 2.10 is newer than 2.9. An equal or older file
  // version reports this one as the latest.
  if (QVersionNumber::compare(latest, mine) > 0)
    return Installed(installed) +
           QStringLiteral("\n\nVersion %1 is available. ").arg(latest.toString()) + PackageManager;
  return Installed(installed) + QStringLiteral(" It is the latest version.");
}

QByteArray TUpdateCheck::Fetch(const QUrl& url) {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  QByteArray body;
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body] {
    // Never reads past MaxVersionFile + 1 bytes: a file one byte over the limit is noticed and
    // aborted, and the rest of it is not stored.
    body += reply->read(MaxVersionFile + 1 - body.size());
    if (body.size() > MaxVersionFile)
      reply->abort();
  });
  const bool timedOut = TReplyWait::Wait(reply, TimeoutMs);
  const QNetworkReply::NetworkError error = reply->error();
  const QString errorText = reply->errorString();
  delete reply;
  // Checked first, because the abort above also sets an error, which would otherwise be reported
  // as a plain network failure.
  if (body.size() > MaxVersionFile)
    throw Exception(QStringLiteral("the file is too large to be a version file"));
  if (timedOut && error != QNetworkReply::NoError)
    throw Exception(QStringLiteral("no answer in time"));
  if (error != QNetworkReply::NoError)
    throw Exception(errorText);
  return body;
}

QString TUpdateCheck::Run() {
  const QString installed = InstalledVersion();
  QString text;
  try {
    // Settings that cannot be read count as an unset address.
    text = TSupportSettings::VersionUrlText();
  } catch (const std::exception&) {
    // No settings: no version file to read.
  }
  if (text.isEmpty())
    return Installed(installed) + QStringLiteral("\n\n") + PackageManager;
  const QUrl url(text, QUrl::StrictMode);
  // The same test as TSupportSettings::CheckReportUrl, but it answers with a message instead of an
  // exception.
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
      url.host().isEmpty())
    return Installed(installed) +
           QStringLiteral("\n\nThe version file \"%1\" in config.ini is no https address; it "
                          "was not read.\n\n")
               .arg(text) +
           PackageManager;
  try {
    return Compare(installed, Fetch(url), url);
  } catch (const std::exception& e) {
    return Installed(installed) +
           QStringLiteral("\n\nThe newest version could not be read "
                          "from %1: %2.\n\n")
               .arg(url.toDisplayString(), ExceptionMessage(e)) +
           PackageManager;
  }
}

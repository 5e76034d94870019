/*
 * Reads the trimmed values of config.ini's "Support" section and checks the report address.
 */
#include "USupportSettings.h"

#include <QFileInfo>

#include "UException.h"
#include "UMyIniFile.h"
#include "UStorage.h"

QString TSupportSettings::Read(const char* key) {
  const QString file = GetConfigIniFileName();
  // Without a config file, every key reads as empty and nothing is opened.
  if (!QFileInfo::exists(file))
    return QString();
  return TMyIniFile(file)
      .ReadString(QStringLiteral("Support"), QLatin1String(key), QString())
      .trimmed();
}

QString TSupportSettings::ReportUrlText() {
  return Read("ReportUrl");
}

QString TSupportSettings::HomePage() {
  return Read("HomePage");
}

QString TSupportSettings::SupportEmail() {
  return Read("SupportEmail");
}

QString TSupportSettings::VersionUrlText() {
  return Read("VersionUrl");
}

QUrl TSupportSettings::ReportUrl() {
  return CheckReportUrl(ReportUrlText());
}

QUrl TSupportSettings::CheckReportUrl(const QString& text) {
  if (text.isEmpty())
    return QUrl();
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
      url.host().isEmpty())
    throw Exception(QStringLiteral("The report address \"%1\" in config.ini is not an https "
                                   "address; the report was not sent.")
                        .arg(text));
  return url;
}

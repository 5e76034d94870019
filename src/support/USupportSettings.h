#pragma once

#include <QString>
#include <QUrl>

// Where reports go and where the Help menu leads; kept in config.ini,
// section "Support". All empty by default: a report is then saved in the
// data folder instead of being sent.
class TSupportSettings {
public:
  static QString ReportUrlText();
  static QString HomePage();
  static QString SupportEmail();
  // The https address of a file holding the newest version number.
  static QString VersionUrlText();
  // The report address; empty when none is set. Throws when it is set but is
  // no https address, so a report never travels in clear text.
  static QUrl ReportUrl();
  static QUrl CheckReportUrl(const QString& text);

private:
  static QString Read(const char* key);
};

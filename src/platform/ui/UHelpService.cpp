/*
 * Finds the installed manual and opens a topic in it: through the help window hook when one is
 * set, else through the test hook, else with the desktop.
 */
#include "UHelpService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

std::function<void(const QUrl&)> THelpService::OnOpenUrl;
std::function<void(const QString&)> THelpService::OnShowTopic;

QString THelpService::ManualFolder() {
  const QString app = QCoreApplication::applicationDirPath();
  const QStringList candidates = {app + QStringLiteral("/../share/sorvanto/manual"),
                                  app + QStringLiteral("/manual"),
                                  QStringLiteral(SV_MANUAL_SOURCE_DIR)};
  // The first candidate that holds index.html wins, returned as a canonical path; when none does,
  // the source-tree folder is returned without a check.
  for (const QString& c : candidates)
    if (QFileInfo::exists(c + QStringLiteral("/index.html")))
      return QDir(c).canonicalPath();
  return QStringLiteral(SV_MANUAL_SOURCE_DIR);
}

QUrl THelpService::TopicUrl(const QString& topic) {
  return QUrl::fromLocalFile(ManualFolder() + u'/' + topic);
}

void THelpService::ShowTopic(const QString& topic) {
  // The help window takes the bare topic name, so no URL is built for it.
  if (OnShowTopic) {
    OnShowTopic(topic);
    return;
  }
  QUrl url = TopicUrl(topic);
  if (OnOpenUrl)
    OnOpenUrl(url);
  else
    QDesktopServices::openUrl(url);
}

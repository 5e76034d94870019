#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The HTML manual shipped with the program: shown in the program's help
// window when one is installed, else handed to the desktop.
class THelpService {
public:
  // The manual's folder: next to the program (share/sorvanto/manual) or in
  // the source tree for a development build.
  static QString ManualFolder();
  static QUrl TopicUrl(const QString& topic);
  // Opens "logon/postgresql_logon.html" and the like.
  static void ShowTopic(const QString& topic);
  // Replaced by tests; opens the URL with the desktop by default.
  static std::function<void(const QUrl&)> OnOpenUrl;
  // The help window; set by the window run.
  static std::function<void(const QString& topic)> OnShowTopic;
};

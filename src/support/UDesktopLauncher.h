#pragma once

#include <QUrl>
#include <functional>

class QWidget;

// Hands files, folders, pages and mail addresses to the desktop's programs.
class TDesktopLauncher {
public:
  // Tells the user when no program took it.
  static void Open(const QUrl& url, QWidget* parent = nullptr);
  // False when nothing could open the URL; replaced by tests.
  static std::function<bool(const QUrl&)> OnOpenUrl;
};

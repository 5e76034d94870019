/*
 * Opens URLs through a replaceable hook that defaults to QDesktopServices, and tells the user when
 * the hook fails.
 */
#include "UDesktopLauncher.h"

#include <QDesktopServices>

#include "UMessageService.h"

std::function<bool(const QUrl&)> TDesktopLauncher::OnOpenUrl = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};

void TDesktopLauncher::Open(const QUrl& url, QWidget* parent) {
  // A cleared hook counts as a failure; local files are shown as paths rather than URLs.
  if (!OnOpenUrl || !OnOpenUrl(url))
    TMessageService::Information(QStringLiteral("No program is set up on this computer to open\n%1")
                                     .arg(url.isLocalFile() ? url.toLocalFile() : url.toString()),
                                 parent);
}

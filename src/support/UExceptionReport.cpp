#include "UExceptionReport.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "UExceptionReportDlg.h"
#include "UExceptionStat.h"
#include "UStorage.h"
#include "UWebBrowserForm.h"

QString& ScreenshotPath() {
  static QString path;
  return path;
}

QString TakeScreenshot() {
  QWidget* active = QApplication::activeWindow();
  if (!active)
    active = QApplication::activeModalWidget();
  if (!active || !active->isVisible())
    return QString();
  // The window drawn by itself: no other window that overlaps it gets into
  // the picture.
  const QPixmap picture = active->grab();
  const QString path = GetProductDataFolder() + QStringLiteral("screenshot.jpg");
  if (picture.isNull() || !picture.save(path, "JPG", 70))
    return QString();
  return path;
}

void ShowExceptionReport(const QString& message) {
  ScreenshotPath().clear();
  try {
    ScreenshotPath() = TakeScreenshot();
  } catch (const std::exception&) {
    // No data folder: the report goes without a picture.
  }
  QString response;
  QString keyword;
  {
    TExceptionReportDlg dlg;
    dlg.Message = message;
    dlg.SetScreenshot(ScreenshotPath());
    dlg.ShowModal();
    keyword = dlg.ReportFields.Value(QStringLiteral("keyword"));
    response = dlg.Response;
  }
  if (response.isEmpty())
    return;
  TWebBrowserForm browser;
  browser.LoadHtml(response);
  if (!keyword.isEmpty())
    browser.setWindowState(Qt::WindowMaximized);
  browser.exec();
}

void InstallExceptionReport() {
  if (!TExceptionStat::OnShowExceptionReport)
    TExceptionStat::OnShowExceptionReport = ShowExceptionReport;
}

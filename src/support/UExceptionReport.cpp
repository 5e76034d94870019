/*
 * Takes a JPEG of the active window, shows the error report dialog with it, and afterwards shows
 * any server response in a browser form. The picture is held in the shared Screenshot buffer only
 * while ShowExceptionReport runs, and is cleared when it returns or unwinds.
 * InstallExceptionReport registers ShowExceptionReport with TExceptionStat unless a handler is
 * already set.
 */
#include "UExceptionReport.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPixmap>
#include <QWidget>

#include "UExceptionReportDlg.h"
#include "UExceptionStat.h"
#include "UStorage.h"
#include "UWebBrowserForm.h"

QByteArray& Screenshot() {
  static QByteArray picture;
  return picture;
}

QByteArray TakeScreenshot() {
  QWidget* active = QApplication::activeWindow();
  if (!active)
    active = QApplication::activeModalWidget();
  if (!active || !active->isVisible())
    return QByteArray();
  // The window drawn by itself: no other window that overlaps it gets into
  // the picture.
  const QPixmap picture = active->grab();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  // A null grab or a failed encoding gives empty bytes, and the report then has no picture.
  if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG", 70))
    return QByteArray();
  return jpeg;
}

void ShowExceptionReport(const QString& message) {
  // Earlier versions left their picture in the data folder.
  try {
    QFile::remove(GetProductDataFolder() + QLatin1String(ScreenshotFileName));
  } catch (const std::exception&) {
    // No data folder: nothing was left there.
  }
  Screenshot() = TakeScreenshot();
  struct TForget {
    ~TForget() { Screenshot().clear(); }
  } forget;
  QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                     : QApplication::activeWindow();
  QString response;
  QString keyword;
  {
    TExceptionReportDlg dlg(owner);
    dlg.Message = message;
    dlg.SetScreenshot(Screenshot());
    dlg.ShowModal();
    keyword = dlg.ReportFields.Value(QStringLiteral("keyword"));
    response = dlg.Response;
  }
  if (response.isEmpty())
    return;
  TWebBrowserForm browser(owner);
  browser.LoadHtml(response);
  // A keyword field opens the answer page maximized.
  if (!keyword.isEmpty())
    browser.setWindowState(Qt::WindowMaximized);
  browser.exec();
}

void InstallExceptionReport() {
  if (!TExceptionStat::OnShowExceptionReport)
    TExceptionStat::OnShowExceptionReport = ShowExceptionReport;
}

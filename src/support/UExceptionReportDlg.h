#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>

#include "UStringList.h"

namespace Ui {
class ExceptionReportDlg;
}

// "Error Message": shows an error and sends it, with system details, a
// picture of the window and the log, to the report server; with no server
// set, the report is kept in a folder of the data folder.
class TExceptionReportDlg : public QDialog {
public:
  explicit TExceptionReportDlg(QWidget* parent = nullptr);
  ~TExceptionReportDlg() override;

  QString Message;
  TStringList ReportFields;
  QString Response;
  // The folder the last report was kept in when no server is set.
  QString SavedFolder;

  // Shows the picture (JPEG bytes, kept in memory only), or unchecks
  // "Include Screenshot" when there is none.
  void SetScreenshot(const QByteArray& jpeg);
  const QByteArray& ScreenshotBytes() const { return FScreenshot; }
  // Fills the texts and fields for Message and shows the dialog modally.
  int ShowModal();
  void SendReport();

  static QString DisplayedMessage(const QString& message);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void FillReportFields();
  void chkScreenshotClick();
  void chkLogClick();
  void imgScreenshotClick();
  void OKBtnClick();
  void lblNotifyClick();
  void KeepInFolder(const QByteArray& screenshot);

  std::unique_ptr<Ui::ExceptionReportDlg> ui;
  QByteArray FScreenshot;
};

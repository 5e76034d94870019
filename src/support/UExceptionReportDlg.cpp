/*
 * Runs the error report dialog. ShowModal shortens the message for display, fills ReportFields and
 * shows the dialog. OK or a click on the notify label calls SendReport, which adds the screenshot
 * and log fields as the check boxes say, then either posts the report to the configured URL or
 * writes it to a folder. The screenshot bytes stay in memory in FScreenshot, and the log, both
 * shown and sent, passes through TReportRedactor::Clean first. Clicks on the two labels arrive
 * through the event filter and, like the connected signals, run under GuardedCall.
 */
#include "UExceptionReportDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "UApp.h"
#include "UDebugHelper.h"
#include "UDesktopLauncher.h"
#include "UException.h"
#include "UExceptionReport.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UReportFolderWriter.h"
#include "UReportRedactor.h"
#include "UReportSender.h"
#include "UStorage.h"
#include "USupportSettings.h"
#include "USystemInfo.h"
#include "ui_UExceptionReportDlg.h"

namespace {

// "v1.2.3 build 4 (x64)" of a program whose path the registry names; empty
// when no path is set.
QString OfficeProgramVersion(const QString& valueName) {
  // The registry key is named after the running program's file base name, which is empty when no
  // TApp exists.
  const QString key = QStringLiteral("Software\\Quarnel\\") +
                      QFileInfo(TApp::App ? TApp::App->AppName() : QString()).completeBaseName();
  const QString path = ReadRegString(key, valueName);
  if (path.isEmpty())
    return QString();
  return QStringLiteral("%1 (%2)").arg(GetFixedFileVersionText(path), GetFileArchitecture(path));
}

} // namespace

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ExceptionReportDlg>()) {
  ui->setupUi(this);
  // The designed size is a floor of 394 by 433; a larger size hint wins, and the user cannot
  // resize the dialog.
  setFixedSize(sizeHint().expandedTo(QSize(394, 433)));
  ConnectGuarded(ui->chkScreenshot, &QCheckBox::toggled, this,
                 &TExceptionReportDlg::chkScreenshotClick);
  ConnectGuarded(ui->chkLog, &QCheckBox::toggled, this, &TExceptionReportDlg::chkLogClick);
  ConnectGuarded(ui->OKBtn, &QPushButton::clicked, this, &TExceptionReportDlg::OKBtnClick);
  ConnectGuarded(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  ui->lblNotify->installEventFilter(this);
  ui->imgScreenshot->installEventFilter(this);
  // Runs after setupUi, so memLog already exists.
  FormCreate();
}

TExceptionReportDlg::~TExceptionReportDlg() = default;

void TExceptionReportDlg::FormCreate() {
  // What would be sent, so passwords are out of it already.
  ui->memLog->setPlainText(TReportRedactor::Clean(TDebugHelper::GetDebugLogText()));
}

bool TExceptionReportDlg::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the label from handling the release as well.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == ui->lblNotify) {
      GuardedCall([this] { lblNotifyClick(); }, this);
      return true;
    }
    if (watched == ui->imgScreenshot) {
      GuardedCall([this] { imgScreenshotClick(); }, this);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TExceptionReportDlg::SetScreenshot(const QByteArray& jpeg) {
  FScreenshot = jpeg;
  QPixmap picture;
  // Bytes that do not decode as JPEG are dropped, so FScreenshot is either empty or a loadable
  // picture, and the check box follows that.
  if (!jpeg.isEmpty())
    picture.loadFromData(jpeg, "JPG");
  if (!picture.isNull())
    ui->imgScreenshot->setPixmap(picture.scaled(ui->imgScreenshot->minimumSize(),
                                                Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    FScreenshot.clear();
  ui->chkScreenshot->setChecked(!FScreenshot.isEmpty());
  ui->imgScreenshot->setVisible(ui->chkScreenshot->isChecked());
}

// Reduces a few known message kinds to a short title, checked in this order; for example, "Access
// violation at ..." becomes "Memory Error", and any other message is shown in full.
QString TExceptionReportDlg::DisplayedMessage(const QString& message) {
  if (message.startsWith(QLatin1String("Assertion failure")))
    return QStringLiteral("Assertion failure");
  if (message.startsWith(QLatin1String("Access violation")))
    return QStringLiteral("Memory Error");
  if (message.contains(QLatin1String("UniDAC")))
    return QStringLiteral("Database Error");
  return message;
}

void TExceptionReportDlg::FillReportFields() {
  // Message is redacted once and used for both the info and msg fields.
  const QString message = TReportRedactor::Clean(Message);
  const QString systemInfo = TApp::App ? TApp::App->GetSystemInfo() : GetBaseSystemInfo();
  ReportFields.SetValue(QStringLiteral("app_name"), QStringLiteral("Sorvanto"));
  ReportFields.SetValue(QStringLiteral("os_version"), GetOSVersionText());
  ReportFields.SetValue(QStringLiteral("app_version"), GetProgramVersionText());
  ReportFields.SetValue(QStringLiteral("access_version"), OfficeProgramVersion("AccessPath"));
  ReportFields.SetValue(QStringLiteral("excel_version"), OfficeProgramVersion("ExcelPath"));
  // info joins the message and the redacted system details, with a blank CRLF line between them.
  ReportFields.SetValue(QStringLiteral("info"),
                        QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\n") +
                            QStringLiteral("System Info: ") + TReportRedactor::Clean(systemInfo));
  ReportFields.SetValue(QStringLiteral("msg"), message);
}

int TExceptionReportDlg::ShowModal() {
  const QString shown = DisplayedMessage(Message);
  ui->lblMessage->setText(shown);
  ui->lblMessage->setToolTip(shown);
  // The fields are filled before exec, so a SendReport made while the dialog is open already has
  // them.
  FillReportFields();
  return exec();
}

void TExceptionReportDlg::chkScreenshotClick() {
  ui->imgScreenshot->setVisible(ui->chkScreenshot->isChecked());
}

void TExceptionReportDlg::chkLogClick() {
  ui->memLog->setVisible(ui->chkLog->isChecked());
}

void TExceptionReportDlg::imgScreenshotClick() {
  // At full size, in a window of the program: the picture never becomes a
  // file another program could open.
  if (FScreenshot.isEmpty())
    return;
  QDialog view(this);
  view.setObjectName(QStringLiteral("ScreenshotView"));
  view.setWindowTitle(QStringLiteral("Screenshot"));
  auto* layout = new QVBoxLayout(&view);
  auto* scroll = new QScrollArea(&view);
  auto* picture = new QLabel(scroll);
  QPixmap pixmap;
  pixmap.loadFromData(FScreenshot, "JPG");
  picture->setPixmap(pixmap);
  scroll->setWidget(picture);
  layout->addWidget(scroll);
  // The window fits the picture plus 40 pixels, with the picture part capped at 1000 by 700; a
  // 1920 by 1080 picture gives 1040 by 740, and the rest is scrolled.
  view.resize(pixmap.size().boundedTo(QSize(1000, 700)) + QSize(40, 40));
  view.exec();
}

void TExceptionReportDlg::OKBtnClick() {
  SendReport();
  accept();
}

void TExceptionReportDlg::lblNotifyClick() {
  // The busy cursor shows only on the label, for the length of the synchronous send.
  ui->lblNotify->setCursor(Qt::BusyCursor);
  SendReport();
  ui->lblNotify->setCursor(Qt::PointingHandCursor);
  accept();
}

void TExceptionReportDlg::SendReport() {
  // The field names the picture; its bytes go along from memory.
  const bool withScreenshot = ui->chkScreenshot->isChecked() && !FScreenshot.isEmpty();
  ReportFields.SetValue(QStringLiteral("screenshot"),
                        withScreenshot ? QString::fromLatin1(ScreenshotFileName) : QString());
  const QByteArray screenshot = withScreenshot ? FScreenshot : QByteArray();
  const bool withLog = ui->chkLog->isChecked();
  // The log is read again at send time instead of being taken from memLog, and is redacted the
  // same way.
  ReportFields.SetValue(QStringLiteral("log"),
                        withLog ? TReportRedactor::Clean(TDebugHelper::GetDebugLogText())
                                : QString());
  // The buttons are disabled while the send runs and enabled again whether it succeeded or raised
  // a std::exception.
  ui->OKBtn->setEnabled(false);
  ui->CancelBtn->setEnabled(false);
  try {
    const QUrl url = TSupportSettings::ReportUrl();
    if (url.isEmpty())
      KeepInFolder(screenshot);
    else
      TReportSender::Send(url, ReportFields, screenshot, Response);
    // The log went with the report; a report that failed keeps it.
    if (withLog)
      TDebugHelper::ClearDebugLog();
  } catch (const std::exception& e) {
    // A failed send shows an error box; both callers still accept the dialog afterwards.
    TMessageService::Error(ExceptionMessage(e), this);
  }
  ui->OKBtn->setEnabled(true);
  ui->CancelBtn->setEnabled(true);
}

void TExceptionReportDlg::KeepInFolder(const QByteArray& screenshot) {
  SavedFolder = TReportFolderWriter::Write(ReportFields, screenshot);
  // The user is offered the saved folder; No leaves it unopened.
  if (TMessageService::ConfirmYesNo(
          QStringLiteral("No report address is set, so the report was saved in the folder\n%1\n\n"
                         "Open the folder?")
              .arg(QDir::toNativeSeparators(SavedFolder)),
          this, QStringLiteral("Report saved")))
    TDesktopLauncher::Open(QUrl::fromLocalFile(SavedFolder), this);
}

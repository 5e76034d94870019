// Takes the picture of the export dialog during a run for the manual: logs on
// with PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE, exports the values
// of the table "documents" a hundred times over (a query, so the run lasts
// long enough to be caught) into a temporary folder and saves the dialog once
// about 40 % of the rows are written, then stops the run; with a second file,
// saves the dialog once more as the stopped run left it. With --content,
// exports the table with each file's extension from its content, saves the
// dialog, then clicks Verify and saves the screen with the check's answer
// over the dialog.
//   transferdialogs_screenshot OUTPUT.png [STOPPED.png]
//   transferdialogs_screenshot --content EXPORTED.png VERIFIED.png
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "UAppSettings.h"
#include "UBrowseEdit.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "ULobExportForm.h"
#include "UOutputPages.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "UQsci.h"
#include "URadioGroup.h"
#include "UStringList.h"
#include "ui_ULobExportForm.h"

namespace {

// Watches the status line as the run repaints it.
class TStatusWatcher : public QObject {
public:
  explicit TStatusWatcher(QLabel* label, std::function<void(qint64, qint64)> onProgress)
      : QObject(label), FLabel(label), FOnProgress(std::move(onProgress)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    static const QRegularExpression status(QStringLiteral(R"(^(\d+) records / (\d+) records)"));
    if (event->type() == QEvent::Paint) {
      const QRegularExpressionMatch m = status.match(FLabel->text());
      if (m.hasMatch())
        FOnProgress(m.captured(1).toLongLong(), m.captured(2).toLongLong());
    }
    return false;
  }

private:
  QLabel* FLabel;
  std::function<void(qint64, qint64)> FOnProgress;
};

// Exports "documents" by content, then checks the folder from the dialog.
int ContentShots(TLobExportForm& form, const QString& exported, const QString& verified) {
  QTemporaryDir out;
  form.ui->rgName->SetItemIndex(0);
  form.ui->cbNameField->setCurrentText(QStringLiteral("name"));
  form.ui->rgExt->SetItemIndex(2);
  form.rgExtClick();
  form.ui->edtExt->setText(QStringLiteral("bin"));
  form.ui->chkWriteChecksums->setChecked(true);
  form.ui->deSaveTo->SetFileName(out.path());
  bool saved = false;
  QTimer::singleShot(300, &form, [&] {
    form.ui->btnExport->click();
    for (const QString& file : QDir(out.path()).entryList(QDir::Files, QDir::Name))
      std::printf("%s\n", qPrintable(file));
    saved = form.grab().save(exported);
    // The check's answer is a box of its own: the screen is taken while it
    // is up.
    QTimer::singleShot(800, &form, [&] {
      saved = saved && QGuiApplication::primaryScreen()->grabWindow(0).save(verified);
      if (QWidget* box = QApplication::activeModalWidget())
        box->close();
    });
    form.ui->btnVerify->click();
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  if (!saved) {
    std::fprintf(stderr, "cannot write the pictures\n");
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: transferdialogs_screenshot OUTPUT.png [STOPPED.png]\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QApplication::setApplicationName(QStringLiteral("Sorvanto"));
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  TDBObjectFactory factory(QStringLiteral("PostgreSQL"));
  SourceDBObjectFactory = &factory;
  const bool loggedOn = factory.GetDBLogon()->LogonFromParams(TStringList(
      {"server=" + qEnvironmentVariable("PGHOST"), "port=" + qEnvironmentVariable("PGPORT"),
       "username=" + qEnvironmentVariable("PGUSER"),
       "password=" + qEnvironmentVariable("PGPASSWORD"),
       "database=" + qEnvironmentVariable("PGDATABASE"), "unicode=true"}));
  if (!loggedOn) {
    std::fprintf(stderr, "not logged on\n");
    return 1;
  }
  QTemporaryDir out;
  TLobExportForm form(TTransferContext{&factory, nullptr, nullptr});
  form.resize(720, 640);
  form.show();
  form.FillSchemas();
  form.SelectSchemaTable(QStringLiteral("public"), QStringLiteral("documents"));
  if (output == QLatin1String("--content") && argc > 3)
    return ContentShots(form, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  form.ui->rgFromType->SetItemIndex(1);
  form.rgFromTypeClick();
  form.ui->edtQuery->setText(
      QStringLiteral("select d.id * 1000 + n as id, d.body\nfrom documents d, generate_series(1, "
                     "100) n\norder by 1"));
  form.btnShowLobClick();
  form.ui->deSaveTo->SetFileName(out.path());
  bool taken = false;
  bool saved = false;
  form.ui->pgcOutput->lblMessage->installEventFilter(
      new TStatusWatcher(form.ui->pgcOutput->lblMessage, [&](qint64 n, qint64 total) {
        if (taken || total <= 0 || n * 100 < total * 40)
          return;
        taken = true;
        // Taken between two rows, outside the label's own painting.
        QTimer::singleShot(0, &form, [&] {
          saved = form.grab().save(output);
          form.ui->btnStop->click();
        });
      }));
  QTimer::singleShot(300, &form, [&] {
    form.ui->btnExport->click();
    // A run too short to be caught is shown at its end.
    if (!taken)
      saved = form.grab().save(output);
    if (argc > 2)
      saved = saved && form.grab().save(QString::fromLocal8Bit(argv[2]));
    // Not quit(): that would close the dialog, which asks about saving.
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  if (!saved) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

#include "UValueReadProgress.h"

#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <limits>

#include "UException.h"
#include "UPgBackgroundRun.h"
#include "UPgField.h"
#include "UPgLargeObjectCells.h"
#include "UPgQuery.h"
#include "UPgValueReader.h"

namespace {

// The progress bar counts in KiB: its range is an int.
int Kib(qint64 bytes) {
  return int(qMin<qint64>(bytes / 1024, std::numeric_limits<int>::max()));
}

} // namespace

QString TValueReadProgress::LabelText(const QString& column, qint64 size, qint64 done) {
  const QLocale locale;
  QString text = QStringLiteral("Reading the value of column \"%1\" (%2) ...")
                     .arg(column, locale.formattedDataSize(size));
  if (done >= 0)
    text += u'\n' + QStringLiteral("%1 of %2 read")
                        .arg(locale.formattedDataSize(done), locale.formattedDataSize(size));
  return text;
}

bool TValueReadProgress::Read(TPgField* field, bool largeObjects, QWidget* parent) {
  if (!field || !field->DataSet())
    return true;
  TPgValueReader reader(*field->DataSet(), field->Index());
  if (!reader.Needed() || (reader.IsLargeObject() && !largeObjects))
    return true;
  // An object too large to hold is refused by the viewer, with its reason.
  if (reader.IsLargeObject() && reader.Size() > TPgLargeObjectCells::MaxWholeBytes)
    return true;
  TPgBackgroundRun run;
  run.Start([&reader] { reader.Read(); }, reader.Connections());

  // A moment without the window: a small value is read by then. No input
  // is taken meanwhile, so nothing moves the record under the reading.
  {
    QEventLoop pause;
    QObject::connect(&run, &TPgBackgroundRun::Finished, &pause, &QEventLoop::quit);
    QTimer::singleShot(ShowAfter, &pause, &QEventLoop::quit);
    if (run.Running())
      pause.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (run.Running()) {
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ValueReadProgress"));
    dialog.setWindowTitle(QStringLiteral("Reading"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    const QString column = field->FieldName();
    const auto update = [&] {
      // Values read in one statement show a busy bar until they are in.
      const qint64 done = run.Progress();
      dialog.setRange(0, done > 0 ? Kib(reader.Size()) : 0);
      dialog.setValue(done > 0 ? Kib(done) : 0);
      dialog.setLabelText(LabelText(column, reader.Size(), done > 0 ? done : -1));
    };
    update();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dialog, update);
    tick.start(100);
    QObject::connect(&dialog, &QProgressDialog::canceled, &run, &TPgBackgroundRun::Cancel);
    QEventLoop loop;
    QObject::connect(&run, &TPgBackgroundRun::Finished, &loop, &QEventLoop::quit);
    dialog.show();
    if (run.Running())
      loop.exec();
  }
  if (const std::exception_ptr error = run.Error()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (run.IsCancelError(e))
        return false;
      throw;
    }
  }
  // A Cancel that came after the last byte changes nothing.
  reader.Keep();
  return true;
}

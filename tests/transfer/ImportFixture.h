#pragma once

#include <QCryptographicHash>
#include <functional>
#include <memory>

#include "TransferDb.h"
#include "UConvertStatus.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "ULogConvertOutputer.h"
#include "UPgField.h"
#include "UPgQuery.h"

// An import session from a folder of the test's own into the test's schema,
// run with the command line's outputer into a log file.
class ImportTest : public TransferDb {
protected:
  void SetUp() override {
    TransferDb::SetUp();
    if (HasFatalFailure())
      return;
    In = TTestEnv::Home() + "/in";
    QDir(In).removeRecursively();
    QDir().mkpath(In);
    Log = TTestEnv::Home() + "/import.log";
    QFile::remove(Log);
    Session.Schema = Schema;
    Session.LobField = "data";
    Session.NameField = "name";
    Session.LoadFolder = In;
  }

  // Writes a file under the input folder; returns its full path.
  QString Put(const QString& relative, const QByteArray& data) {
    const QString path = In + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(data);
    return path;
  }

  // One import run with the command line's outputer; hook may subscribe to
  // the status before the run.
  void Run(const std::function<void(TLobImporter&)>& hook = {}) {
    Importer = std::make_unique<TLobImporter>(Factory.get());
    Importer->SetSession(&Session);
    Outputer.SetLogFile(Log);
    Outputer.SetStatus(Importer->Status());
    Outputer.Attach();
    if (hook)
      hook(*Importer);
    Importer->Execute();
  }

  // Rows of a statement, columns joined by "|", NULL as "<null>".
  QStringList Rows(const QString& sql) {
    TPgQuery q(Connection());
    q.SetSQL(sql);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
      QStringList cells;
      for (int i = 0; i < q.FieldCount(); ++i)
        cells << (q.Fields(i)->IsNull() ? QString("<null>") : q.Fields(i)->AsString());
      rows << cells.join('|');
    }
    return rows;
  }

  static QString Md5(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
  }

  TConvertStatus& Status() const { return *Importer->Status(); }
  QStringList TakeLog() {
    const QStringList lines = LogLines(Log);
    QFile::remove(Log);
    return lines;
  }

  TLobImportSession Session;
  std::unique_ptr<TLobImporter> Importer;
  TLogConvertOutputer Outputer;
  QString In, Log;
};

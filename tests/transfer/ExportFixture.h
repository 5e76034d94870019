#pragma once

#include <functional>
#include <libpq-fe.h>
#include <memory>

#include "TransferDb.h"
#include "ULobExportSession.h"
#include "ULobExporter.h"
#include "ULogConvertOutputer.h"

// An export session on the test's schema and output folder, run with the
// command line's outputer into a log file.
class ExportTest : public TransferDb {
protected:
  void SetUp() override {
    TransferDb::SetUp();
    if (HasFatalFailure())
      return;
    Log = TTestEnv::Home() + "/export.log";
    QFile::remove(Log);
    Session.Schema = Schema;
    Session.UnloadFolder = Out;
  }

  // One export run with the command line's outputer; hook may subscribe to
  // the status before the run.
  void Run(const std::function<void(TLobExporter&)>& hook = {}) {
    Exporter = std::make_unique<TLobExporter>(Factory.get());
    Exporter->SetSession(&Session);
    Outputer.SetLogFile(Log);
    Outputer.SetStatus(Exporter->Status());
    Outputer.Attach();
    if (hook)
      hook(*Exporter);
    Exporter->Execute();
  }

  TConvertStatus& Status() const { return *Exporter->Status(); }

  // The shared connection is not left inside a transaction.
  bool Idle() const { return PQtransactionStatus(Connection()->Handle()) == PQTRANS_IDLE; }

  // Values of the column lob of the table; names from nameField (serial
  // numbers when it is empty), extensions from extField or the fixed ext.
  void Use(const QString& table, const QString& nameField, const QString& ext,
           const QString& extField = "", const QString& lob = "data") {
    Session.Table = table;
    Session.LobField = lob;
    Session.NameType = nameField.isEmpty() ? 1 : 0;
    Session.NameField = nameField;
    Session.ExtType = extField.isEmpty() ? 1 : 0;
    Session.ExtField = extField;
    Session.Ext = ext;
  }

  TLobExportSession Session;
  std::unique_ptr<TLobExporter> Exporter;
  TLogConvertOutputer Outputer;
  QString Log;
};

#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "ULobConverter.h"

// Writes the large-object values of all rows of a table (optionally
// filtered) one after the other into one file, each followed by CR LF.
// NULL values are skipped. It has no task session: its dialog gives it plain
// values and makes a new merger for every run.
class TLobMerger : public TLobConverter {
public:
  using TLobConverter::TLobConverter;

  void SetSchema(const QString& value) { FSchema = value; }
  void SetTable(const QString& value) { FTable = value; }
  // Taken as it is (it may hold line breaks).
  void SetWhere(const QString& value) { FWhere = value; }
  void SetLobField(const QString& value) { FLobField = value; }
  void SetOutputFileName(const QString& value) { FOutputFileName = value; }

  // "select" + the column + " from " + the table, then " where " + Where,
  // or " " + Where when it starts with "where".
  QString BuildMergeSelect() const;

protected:
  void BeforeRun() override;
  void AfterRun() override;
  void ConvertCurrentRecord() override;

private:
  QString FSchema, FTable, FWhere, FLobField, FOutputFileName;
  std::unique_ptr<QFile> FOutputStream;
};

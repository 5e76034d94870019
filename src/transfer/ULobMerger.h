#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "ULargeObjectReader.h"
#include "ULobConverter.h"

// Writes the large-object values of all rows of a table (optionally
// filtered) one after the other into one file, each followed by the
// separator (CR LF unless set otherwise).
// NULL values are skipped. A column of large-object references gives the
// objects' bytes, read in pieces; a reference to no object is skipped with
// a notice. It has no task session: its dialog gives it plain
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
  // Whether the column holds large-object references: 1 yes, 0 no, else
  // (the default) found out when the run starts.
  void SetLargeObject(int value) { FLargeObject = value; }
  // The bytes after each value; empty for none.
  void SetSeparator(const QByteArray& value) { FSeparator = value; }
  // "crlf", "lf" or "none" (any letter case) into the bytes; false for any
  // other text.
  static bool SeparatorFromText(const QString& text, QByteArray& separator);
  // Rows of the last run whose large object did not exist (skipped, each
  // with a notice).
  qint64 MissingObjects() const { return FMissingObjects; }

  // "select" + the column + " from " + the table, then " where " + Where,
  // or " " + Where when it starts with "where".
  QString BuildMergeSelect() const;

protected:
  void BeforeRun() override;
  void AfterRun() override;
  void ConvertCurrentRecord() override;
  void Finish() override;

private:
  bool IsLargeObjectColumn();
  // Writes the current row's object; false when it is missing.
  bool MergeObject();

  QString FSchema, FTable, FWhere, FLobField, FOutputFileName;
  QByteArray FSeparator = "\r\n";
  std::unique_ptr<QFile> FOutputStream;
  int FLargeObject = -1;
  bool FLargeObjects = false;
  qint64 FMissingObjects = 0;
  TLargeObjectReader FObjects;
};

#pragma once

#include <QString>
#include <QStringList>

#include "UFolderIndex.h"
#include "ULobConverter.h"
#include "UValueDigest.h"

// Proves that a folder and a column hold the same bytes. For every row the
// file that the task's naming gives must exist and have the value's size
// and SHA-256: the server computes each value's digest and this program
// each file's, so nothing but hashes crosses the network. A row without
// its file or with a file that differs is a failed record; files of the
// folder that no row names are reported after the rows. The export and
// import verifiers supply the rows and the naming.
class TLobVerifier : public TLobConverter {
public:
  using TLobConverter::TLobConverter;

  // Of the last run.
  qint64 MissingFiles() const { return FMissing; }
  qint64 DifferentFiles() const { return FDifferent; }
  qint64 ExtraFiles() const { return FExtra; }
  // Everything that keeps the two sides from being the same.
  qint64 Differences() const { return FMissing + FDifferent + FExtra; }

  // The rows of select with the digest of each one's value: the columns
  // (select-list expressions over "sv_q", the rows of select) followed by
  // sv_size and sv_hashes. lob is the value's expression over sv_q.
  static QString DigestSelect(const QString& select, const QStringList& columns,
                              TValueDigest::TSource source, const QString& lob);

protected:
  void BeforeRun() override;
  void AfterLoop() override;
  void Finish() override;
  void AfterRun() override;

  // What the server reads a value's bytes from: the large object the
  // column lob (named name) refers to, which must be an oid then, or the
  // value itself.
  static TValueDigest::TSource SourceOf(const TPgField& lob, bool largeObjects,
                                        const QString& name);
  // Opens the digests of the rows of select, counted by a plain count of
  // select, in one snapshot. For large objects the rows tell too whether
  // their object exists. anyOrder: the rows are matched by their names, not
  // by their places, so the server may hash them in parallel.
  void OpenDigests(const QString& select, const QStringList& columns, TValueDigest::TSource source,
                   const QString& lob, bool readOnly, bool anyOrder);
  // The digest of the current row's value.
  TValueDigest RowDigest() const;
  // Reports the current row when it refers to a large object that does not
  // exist: no file can hold its value. True when it did.
  bool ReportMissingObject(const QString& context);
  // Compares the file with the digest, claims it for the row and counts and
  // reports a difference.
  void Check(const QString& context, qsizetype file, const TValueDigest& digest);
  void ReportMissing(const QString& context, const QString& message);
  void ReportDifferent(const QString& context, const QString& message);
  // A file the folder may hold without a row naming it.
  virtual bool MayBeUnnamed(qsizetype file) const { return false; }

  TFolderIndex Index;
  TValueDigest::TSource Source = TValueDigest::Bytes;

private:
  TPgField* FSize = nullptr;
  TPgField* FHashes = nullptr;
  TPgField* FObjectColumn = nullptr;
  TPgField* FMissingColumn = nullptr;
  qint64 FMissing = 0;
  qint64 FDifferent = 0;
  qint64 FExtra = 0;
};

/*
 * Checks a folder against a column by comparing hashes. OpenDigests counts the rows of the select
 * and opens a stream whose rows carry each value's size and hashes, computed on the server.
 * RowDigest reads the current row into a TValueDigest, and Check hashes the named file the same
 * way and compares the two. Each file Check visits is marked claimed in Index, and AfterLoop
 * reports the unclaimed files as extra. Finish turns the counters into the summary note, and
 * BeforeRun and AfterRun reset the counters, field pointers and index around each run.
 */
#include "ULobVerifier.h"

#include "UConvertStatus.h"
#include "UException.h"
#include "ULargeObjectColumn.h"
#include "UPgConnection.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"

// Example: columns {"sv_q.name", "sv_q.name"} become one sv_q.name followed by sv_v.sv_size and
// sv_v.sv_hashes. The digest of lob is lateral-joined to each row of select, which is aliased
// sv_q.
QString TLobVerifier::DigestSelect(const QString& select, const QStringList& columns,
                                   TValueDigest::TSource source, const QString& lob) {
  QStringList list = columns;
  // A column asked for twice is selected only once.
  list.removeDuplicates();
  list << QStringLiteral("sv_v.sv_size") << QStringLiteral("sv_v.sv_hashes");
  // A query may end in a "--" comment: the parenthesis goes on a line of
  // its own.
  return QStringLiteral("select ") + list.join(u',') + QStringLiteral(" from (") + select +
         QStringLiteral("\n) sv_q cross join lateral ") + TValueDigest::LateralSql(source, lob) +
         QStringLiteral(" sv_v");
}

// Everything a run counts or points into is reset, so a previous run's counts never add to this
// one. The field pointers stay null until OpenDigests sets them.
void TLobVerifier::BeforeRun() {
  RecordIndex = 0;
  FMissing = FDifferent = FExtra = 0;
  FSize = FHashes = FObjectColumn = FMissingColumn = nullptr;
  Index.Clear();
}

// With largeObjects off, a bytea column is hashed as bytes and every other type as text.
TValueDigest::TSource TLobVerifier::SourceOf(const TPgField& lob, bool largeObjects,
                                             const QString& name) {
  if (largeObjects) {
    // Only an oid names an object; other numbers would name any object.
    if (lob.TypeOid() != PgOid::Oid)
      throw Exception(QStringLiteral("The column \"%1\" holds no large-object references: it is "
                                     "no oid column.")
                          .arg(name));
    return TValueDigest::LargeObject;
  }
  return lob.TypeOid() == PgOid::Bytea ? TValueDigest::Bytes : TValueDigest::Text;
}

void TLobVerifier::OpenDigests(const QString& select, const QStringList& columns,
                               TValueDigest::TSource source, const QString& lob, bool readOnly,
                               bool anyOrder) {
  // RowDigest takes the piece size from Source, so it must be set before any row is read.
  Source = source;
  QStringList all = columns;
  // For large objects, two more columns are selected: the oid itself, for the message, and whether
  // its object is missing, which ReportMissingObject reads.
  if (source == TValueDigest::LargeObject)
    all << lob + QStringLiteral(" as sv_object")
        << TLargeObjectColumn::MissingExpression(lob) + QStringLiteral(" as sv_missing");
  // The count reads no value; the rows' statement hashes every one, so it
  // does not count them itself.
  BeginSnapshot(readOnly);
  // Hashing costs the server more per row than sending: its parallel
  // workers share it whenever the order of the rows does not count (only
  // in the run's own transaction, which the settings end with).
  if (anyOrder && OwnsSnapshot())
    DBQuery()->Connection()->ExecSimple(
        "set local parallel_setup_cost = 0; set local parallel_tuple_cost = 0; "
        "set local min_parallel_table_scan_size = 0");
  // The count runs inside the snapshot begun above, so it counts the same rows the stream then
  // reads.
  const qint64 total = DBQuery()
                           ->Connection()
                           ->SelectValue(QStringLiteral("select count(*) from (") + select +
                                         QStringLiteral("\n) sv_q"))
                           .toLongLong();
  OpenStream(DigestSelect(select, all, source, lob), readOnly, nullptr, total);
  // The fields are looked up by name once here, and read row by row afterwards.
  FSize = DBQuery()->FieldByName(QStringLiteral("sv_size"));
  FHashes = DBQuery()->FieldByName(QStringLiteral("sv_hashes"));
  // Only large objects have these two columns. Otherwise both pointers stay null, and
  // ReportMissingObject returns false at once.
  if (source == TValueDigest::LargeObject) {
    FObjectColumn = DBQuery()->FieldByName(QStringLiteral("sv_object"));
    FMissingColumn = DBQuery()->FieldByName(QStringLiteral("sv_missing"));
  }
}

TValueDigest TLobVerifier::RowDigest() const {
  const qint64 pieceSize = TValueDigest::PieceSizeOf(Source);
  // NULL, and a reference to no object, export as an empty file.
  if (FHashes->IsNull())
    return TValueDigest::Empty(pieceSize);
  // The size and hashes are taken as the server computed them. PieceSize must be the one the file
  // is hashed with, or the two digests can never be equal.
  TValueDigest d;
  d.PieceSize = pieceSize;
  d.Size = FSize->AsLargeInt();
  d.Hashes = FHashes->AsBytes();
  return d;
}

bool TLobVerifier::ReportMissingObject(const QString& context) {
  // Nothing is reported for a source other than large objects, or when the object exists.
  if (!FMissingColumn || !FMissingColumn->AsBoolean())
    return false;
  ReportDifferent(context, QStringLiteral("The large object %1 does not exist: no file can hold "
                                          "its value.")
                               .arg(quint32(FObjectColumn->AsLargeInt())));
  return true;
}

void TLobVerifier::Check(const QString& context, qsizetype file, const TValueDigest& digest) {
  // The file is claimed before any check, so a file that fails below is not also reported as extra
  // by AfterLoop.
  TFolderIndex::TEntry& entry = Index.Entry(file);
  entry.Claimed = true;
  const QString shown = Index.ShownPath(file);
  // A folder or other non-regular entry counts as a different file, not a missing one.
  if (!entry.Regular) {
    ReportDifferent(context, QStringLiteral("%1 is no regular file.").arg(shown));
    return;
  }
  try {
    TRegularFile f(Index.NativePath(file), shown);
    // Sizes are compared first: a mismatch is reported without reading the file, and only files of
    // the right size are hashed.
    if (f.Size() != digest.Size) {
      ReportDifferent(context, QStringLiteral("The file %1 holds %2 bytes; the value holds %3.")
                                   .arg(shown)
                                   .arg(f.Size())
                                   .arg(digest.Size));
      return;
    }
    // The file is hashed in the digest's own piece size so that its piece hashes line up with the
    // server's.
    if (TValueDigest::Of(f, digest.PieceSize) != digest)
      ReportDifferent(context, QStringLiteral("The file %1 differs from the value: it has its "
                                              "size but not its SHA-256.")
                                   .arg(shown));
  } catch (const std::exception& e) {
    ReportDifferent(context, ExceptionMessage(e));
  }
}

// A missing or different row counts once in its own counter and once in Status()->Errors. Finish
// subtracts both from Errors to find the rows that failed for other reasons.
void TLobVerifier::ReportMissing(const QString& context, const QString& message) {
  ++FMissing;
  ++Status()->Errors;
  HandleError(context, message);
}

void TLobVerifier::ReportDifferent(const QString& context, const QString& message) {
  ++FDifferent;
  ++Status()->Errors;
  HandleError(context, message);
}

void TLobVerifier::AfterLoop() {
  // A stopped run did not see every row: the files of those it left out
  // are not extra.
  if (Stopped)
    return;
  // Every entry that is neither claimed by a row nor allowed by MayBeUnnamed is extra. Extra files
  // go to HandleError but are not added to Status()->Errors.
  for (qsizetype i = 0; i < Index.Count(); ++i) {
    if (Index.Entry(i).Claimed || MayBeUnnamed(i))
      continue;
    ++FExtra;
    HandleError(Index.ShownPath(i), QStringLiteral("No row names this file."));
  }
}

void TLobVerifier::Finish() {
  TConvertStatus& status = *Status();
  QStringList notes;
  if (Stopped)
    notes << QStringLiteral("The check was stopped: not every row was checked.");
  if (FMissing > 0)
    notes << QStringLiteral("%1 rows have no file.").arg(FMissing);
  if (FDifferent > 0)
    notes << QStringLiteral("%1 rows have a file that differs from their value.").arg(FDifferent);
  // Example: 7 errors, of which 2 are missing and 3 are different, leave 2 rows that could not be
  // checked.
  if (const qint64 failed = status.Errors - FMissing - FDifferent; failed > 0)
    notes << QStringLiteral("%1 rows could not be checked.").arg(failed);
  if (FExtra > 0)
    notes << QStringLiteral("%1 files are named by no row.").arg(FExtra);
  // The folder is called equal only when none of the notes above applies.
  if (notes.isEmpty())
    notes << QStringLiteral("The folder and the column hold the same bytes.");
  status.SummaryNote = notes.join(u' ');
  TLobConverter::Finish();
}

void TLobVerifier::AfterRun() {
  // The field pointers are cleared so that none of them outlives the run's query.
  FSize = FHashes = FObjectColumn = FMissingColumn = nullptr;
  TLobConverter::AfterRun();
  // A million paths are not kept until the next run.
  Index.Clear();
}

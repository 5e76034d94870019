/*
 * Merges a LOB column of a table into one file. BeforeRun works out whether the column holds
 * large-object references, opens the row stream and creates the output file. ConvertCurrentRecord
 * then writes each non-null value and the separator, and Finish and AfterRun report and release.
 * For reference columns the select gains a second column flagging rows whose object is missing,
 * and the objects' bytes are copied by FObjects on the stream's exported snapshot.
 */
#include "ULobMerger.h"

#include <unistd.h>

#include "UDBDictionary.h"
#include "UException.h"
#include "ULargeObjectColumn.h"
#include "UPgConnection.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UStringUtils.h"

// Blank or whitespace-only Where gives the bare select; "id > 5" becomes "... where id > 5", while
// "where id > 5" is appended after one space, untrimmed.
QString TLobMerger::BuildMergeSelect() const {
  const TDBDictionary* catalog = Catalog();
  QString sql = QStringLiteral("select ") + catalog->QuoteName(FLobField) +
                QStringLiteral(" from ") + catalog->QualifiedName(FSchema, FTable);
  const QString w = Trim(FWhere);
  if (w.isEmpty())
    return sql;
  if (StartsWithKeyword(w, QLatin1String("where")))
    return sql + u' ' + FWhere;
  return sql + QStringLiteral(" where ") + FWhere;
}

bool TLobMerger::SeparatorFromText(const QString& text, QByteArray& separator) {
  // Trimmed and lowercased, so " CRLF " matches; on false the separator is left unchanged.
  const QString t = Trim(text).toLower();
  if (t == QLatin1String("crlf"))
    separator = "\r\n";
  else if (t == QLatin1String("lf"))
    separator = "\n";
  else if (t == QLatin1String("none"))
    separator.clear();
  else
    return false;
  return true;
}

// Any value 0 or above is the caller's choice (0 no, anything else yes); only a negative value
// asks the server, which needs a connection.
bool TLobMerger::IsLargeObjectColumn() {
  if (FLargeObject >= 0)
    return FLargeObject != 0;
  TPgConnection* c = DBQuery()->Connection();
  if (!c)
    throw Exception(QStringLiteral("There is no database connection."));
  return TLargeObjectColumn::Detect(*c, Catalog()->QualifiedName(FSchema, FTable), FLobField);
}

void TLobMerger::BeforeRun() {
  // Counters and the reader are reset so a second run of the same merger starts from zero.
  RecordIndex = 0;
  FMissingObjects = 0;
  FObjects.End();
  FLargeObjects = IsLargeObjectColumn();
  if (FLargeObjects) {
    const QString lob = Catalog()->QuoteName(FLobField);
    QString sql = BuildMergeSelect();
    // The column's select with, for each row, whether its object is missing.
    sql.insert(QStringLiteral("select ").size() + lob.size(),
               u',' + TLargeObjectColumn::MissingExpression(lob));
    QString snapshotId;
    // An empty snapshot id means none could be exported, and without it the reader cannot see the
    // same rows.
    OpenStream(sql, true, &snapshotId);
    if (snapshotId.isEmpty())
      throw Exception(QStringLiteral("Large objects can be merged only while the connection is "
                                     "not inside a transaction of its own."));
    FObjects.Start(DBQuery()->Connection(), snapshotId);
  } else {
    OpenStream(BuildMergeSelect(), true);
  }
  // Unbuffered, so a value that cannot be written fails its own row.
  FOutputStream = std::make_unique<QFile>(FOutputFileName);
  // Truncate means an existing file is overwritten, not appended to.
  if (!FOutputStream->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2")
                        .arg(FOutputFileName, FOutputStream->errorString()));
}

void TLobMerger::AfterRun() {
  FObjects.End();
  FOutputStream.reset();
  TLobConverter::AfterRun();
}

void TLobMerger::ConvertCurrentRecord() {
  TPgField* lob = DBQuery()->Fields(0);
  // A NULL writes nothing, not even the separator.
  if (lob->IsNull())
    return;
  if (FLargeObjects) {
    // A missing object is skipped like NULL.
    if (!MergeObject())
      return;
  } else {
    lob->SaveToStream(FOutputStream.get());
  }
  // A short write of the separator throws, which fails this row.
  if (!FSeparator.isEmpty() && FOutputStream->write(FSeparator) != FSeparator.size())
    throw Exception(QStringLiteral("Cannot write the value: %1").arg(FOutputStream->errorString()));
}

void TLobMerger::Finish() {
  // The window shows no notices during a run: the summary says it.
  if (FMissingObjects > 0)
    Status()->SummaryNote = QStringLiteral("%1 rows name a large object that does not exist: "
                                           "nothing was written for them.")
                                .arg(FMissingObjects);
  TLobConverter::Finish();
}

bool TLobMerger::MergeObject() {
  // References are unsigned 32-bit, so the integer value is cast down to quint32.
  const quint32 oid = quint32(DBQuery()->Fields(0)->AsLargeInt());
  if (DBQuery()->Fields(1)->AsBoolean()) {
    ++FMissingObjects;
    Status()->Message =
        QStringLiteral(
            "Serial: %1. The large object %2 does not exist: nothing was written for it.")
            .arg(RecordNo())
            .arg(oid);
    TConvertStatus::Fire(Status()->OnMessage);
    return false;
  }
  const int fd = FOutputStream->handle();
  // The reader writes straight to the file descriptor, bypassing QFile. The kernel position from
  // lseek is then handed to QFile so the separator lands after the object's bytes. A reader error
  // is reported in preference to QFile's own error.
  const QString error = FObjects.Write(oid, fd);
  // The file object keeps a place of its own: it goes on after the bytes.
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (!error.isEmpty() || end < 0 || !FOutputStream->seek(end))
    throw Exception(QStringLiteral("Cannot write the value: %1")
                        .arg(error.isEmpty() ? FOutputStream->errorString() : error));
  return true;
}

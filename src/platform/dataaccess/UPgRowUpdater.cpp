#include "UPgRowUpdater.h"

#include <QStringList>

#include "UException.h"
#include "UPgBackgroundRun.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgResultOrigin.h"
#include "UPgRowWriter.h"
#include "UPgSnapshot.h"
#include "UPgTypeMap.h"
#include "UPgValueSlices.h"

namespace {

void BindKey(TPgBindings& b, const TPgResultOrigin& origin, const std::vector<TPgColumn>& columns,
             const std::vector<TPgValue>& key) {
  for (size_t i = 0; i < origin.KeyColumns.size(); ++i)
    b.AddValue(key[i], columns[origin.KeyColumns[i]].TypeOid);
}

const QLatin1String Upload("pg_temp.sv_edit_upload");

void PutInt(QByteArray& out, qint32 v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.append(char(v >> (8 * i)));
}

// Sends large values to a temporary table through COPY, which libpq passes
// on a piece at a time: as a parameter, a value would be copied whole into
// libpq's output buffer, which keeps that size for the connection's life.
// Row n holds the nth value. False, with nothing done, when the user may
// not make temporary tables (a failed statement would abort a transaction
// of theirs).
bool UploadValues(TPgConnection& conn, const std::vector<TPgValue>& values) {
  const TPgResultPtr state =
      conn.ExecSimple("select to_regclass('" + QByteArray(Upload.data()) +
                      "') is null, has_database_privilege(current_database(), 'temporary')");
  const bool missing = PQgetvalue(state.get(), 0, 0)[0] == 't';
  if (missing && PQgetvalue(state.get(), 0, 1)[0] != 't')
    return false;
  if (missing) {
    conn.ExecSQL(QStringLiteral("create temporary table sv_edit_upload (n int, v bytea)"));
    // Passing through, a value is not worth compressing.
    conn.ExecSQL(QStringLiteral("alter table %1 alter column v set storage external").arg(Upload));
  } else {
    conn.ExecSQL(QStringLiteral("truncate ") + Upload);
  }
  conn.BeginCopyIn("copy " + QByteArray(Upload.data()) + " (n, v) from stdin (format binary)");
  try {
    // The binary COPY format: signature, flags, no header extension; rows
    // of two fields; the end mark.
    QByteArray head("PGCOPY\n\377\r\n\0", 11);
    PutInt(head, 0, 4);
    PutInt(head, 0, 4);
    conn.PutCopyData(head.constData(), head.size());
    for (size_t i = 0; i < values.size(); ++i) {
      QByteArray row;
      PutInt(row, 2, 2);
      PutInt(row, 4, 4);
      PutInt(row, qint32(i + 1), 4);
      PutInt(row, qint32(values[i].Length), 4);
      conn.PutCopyData(row.constData(), row.size());
      conn.PutCopyData(values[i].Data, values[i].Length);
    }
    QByteArray tail;
    PutInt(tail, -1, 2);
    conn.PutCopyData(tail.constData(), tail.size());
  } catch (const std::exception& e) {
    try {
      conn.EndCopyIn(ExceptionMessage(e));
    } catch (const std::exception&) {
      // The server confirms the abandoned COPY with an error of its own.
    }
    throw;
  }
  conn.EndCopyIn();
  return true;
}

// The uploaded values are not kept until the next upload.
void DropUploads(TPgConnection& conn, const std::vector<TPgValue>& uploads) noexcept {
  if (uploads.empty())
    return;
  try {
    conn.ExecSQL(QStringLiteral("truncate ") + Upload);
  } catch (const std::exception&) {
    // An aborted transaction undoes the upload anyway.
  }
}

} // namespace

TPgResultPtr TPgRowUpdater::Update(TPgConnection& conn, const TPgResultOrigin& origin,
                                   const std::vector<TPgColumn>& columns,
                                   const std::vector<TPgValue>& key,
                                   const std::vector<std::pair<int, TPgValue>>& changes,
                                   const std::vector<TPgValue>& read) {
  TPgBindings b;
  QStringList sets;
  const auto uploaded = [&](int column, const TPgValue& value) {
    return !value.Null && value.Format == 1 && value.Oid == PgOid::Bytea &&
           columns[column].TypeOid == PgOid::Bytea && value.Length > SliceAbove;
  };
  std::vector<TPgValue> uploads;
  for (const auto& [column, value] : changes)
    if (uploaded(column, value))
      uploads.push_back(value);
  if (!uploads.empty() && !UploadValues(conn, uploads))
    uploads.clear();
  int next = 0;
  for (const auto& [column, value] : changes) {
    const QString name = TPgResultOrigin::QuoteIdent(origin.SourceNames[column]);
    if (!uploads.empty() && uploaded(column, value)) {
      sets << name + QStringLiteral(" = (select v from %1 where n = %2)").arg(Upload).arg(++next);
      continue;
    }
    b.AddValue(value, columns[column].TypeOid);
    sets << name + QStringLiteral(" = $") + QString::number(b.Count());
  }
  // Matched by the values read, not by the key alone: a row changed by
  // someone else since is left as it is.
  const QString where =
      read.empty() ? QString() : TPgRowWriter::MatchCondition(origin, columns, read, b);
  const int firstKey = b.Count() + 1;
  if (read.empty())
    BindKey(b, origin, columns, key);
  const QString sql = QStringLiteral("update ") + origin.QualifiedTable() +
                      QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" where ") +
                      (read.empty() ? origin.KeyCondition(firstKey) : where) +
                      QStringLiteral(" returning ") + TPgRowWriter::ReturningList(origin, columns);
  TPgResultPtr r;
  try {
    r = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  } catch (const Exception&) {
    DropUploads(conn, uploads);
    throw;
  }
  DropUploads(conn, uploads);
  if (PQntuples(r.get()) != 1)
    throw Exception(TPgRowWriter::ChangedElsewhere);
  return r;
}

TPgLazyValue TPgRowUpdater::ReadColumn(TPgConnection& conn, const TPgResultOrigin& origin,
                                       const std::vector<TPgColumn>& columns,
                                       const std::vector<TPgValue>& key, int column,
                                       qint64 length) {
  const QString name = TPgResultOrigin::QuoteIdent(origin.SourceNames[column]);
  const QString from = origin.QualifiedTable() + QStringLiteral(" where ") + origin.KeyCondition(1);
  const QString notFound = QStringLiteral("The value of column \"%1\" cannot be read: its row was "
                                          "not found. Another user may have changed or deleted it.")
                               .arg(columns[column].Name);
  TPgLazyValue out;
  if (columns[column].TypeOid == PgOid::Bytea && length > ReadSliceAbove) {
    // Taken whole, the value would sit in libpq's input buffer and in the
    // result at once.
    TPgSnapshot snapshot(conn, true);
    TPgValueSlices slices(conn, name, from,
                          [&](TPgBindings& b) { BindKey(b, origin, columns, key); });
    slices.SliceSize = SliceSize;
    slices.SliceTime = ReadSliceTime;
    QByteArray& data = out.Owned.Data;
    data.reserve(length);
    const QString error = slices.Read(length, [&](const char* bytes, qint64 n) {
      data.append(bytes, n);
      TPgBackgroundRun::AddProgress(n);
      return QString();
    });
    if (!error.isEmpty())
      throw Exception(QStringLiteral("The value of column \"%1\" cannot be read. %2")
                          .arg(columns[column].Name, error));
    snapshot.Rollback();
    out.Owned.Oid = PgOid::Bytea;
    out.Owned.Format = 1;
    out.Owned.Null = false;
    out.Sliced = true;
    return out;
  }
  TPgBindings b;
  BindKey(b, origin, columns, key);
  const QString sql = QStringLiteral("select ") + name + QStringLiteral(" from ") + from;
  out.Result = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  if (PQntuples(out.Result.get()) != 1)
    throw Exception(notFound);
  return out;
}

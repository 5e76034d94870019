#include "UPgValueSlices.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <algorithm>

#include "UPgConnection.h"
#include "UPgParam.h"

TPgValueSlices::TPgValueSlices(TPgConnection& conn, const QString& column, const QString& from,
                               std::function<void(TPgBindings&)> bindRow)
    : FConn(conn), FColumn(column), FFrom(from), FBindRow(std::move(bindRow)) {}

bool TPgValueSlices::Compressed() {
  if (FConn.ServerVersionNumber() < 140000)
    return true;
  TPgBindings b;
  FBindRow(b);
  const QString sql =
      QStringLiteral("select pg_column_compression(%1) is not null from %2").arg(FColumn, FFrom);
  const TPgResultPtr r = FConn.Exec(FConn.Session().EncodeText(sql), &b, 0);
  return PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
}

QString TPgValueSlices::SliceSql(const QString& column, const QString& from, int rowParams) {
  return QStringLiteral("select substring(%1 from $%2 for $%3) from %4")
      .arg(column)
      .arg(rowParams + 1)
      .arg(rowParams + 2)
      .arg(from);
}

QString TPgValueSlices::Read(qint64 length,
                             const std::function<QString(const char*, qint64)>& sink) {
  // The server decompresses a compressed value from its start for every
  // slice, so the work grows with the square of the number of slices:
  // sixteen slices keep it near eight times the value's size (and memory
  // near a tenth of it). Servers before 14 cannot tell: take that course.
  const bool compressed = Compressed();
  const qint64 largest =
      std::max<qint64>(1, compressed ? std::max(SliceSize, (length + 15) / 16) : SliceSize);
  const bool timed = SliceTime > 0 && !compressed;
  const qint64 smallest = std::min(largest, MinSliceSize);
  qint64 slice = timed ? smallest : largest;
  TPgBindings first;
  FBindRow(first);
  // Names travel in the connection's client encoding.
  const QByteArray sql = SliceStatement.isEmpty()
                             ? FConn.Session().EncodeText(SliceSql(FColumn, FFrom, first.Count()))
                             : QByteArray();
  qint64 done = 0;
  while (done < length) {
    const qint64 want = std::min(slice, length - done);
    TPgBindings b;
    FBindRow(b);
    b.AddText(QByteArray::number(done + 1));
    b.AddText(QByteArray::number(want));
    QElapsedTimer took;
    took.start();
    const TPgResultPtr r = SliceStatement.isEmpty() ? FConn.Exec(sql, &b, 1)
                                                    : FConn.ExecPrepared(SliceStatement, &b, 1);
    if (timed)
      slice = std::clamp(want * SliceTime / std::max<qint64>(1, took.elapsed()), smallest, largest);
    if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
      return QStringLiteral("The row was not found again to read its value.");
    const qint64 got = PQgetlength(r.get(), 0, 0);
    if (got == 0 || got > want)
      break;
    const QString error = sink(PQgetvalue(r.get(), 0, 0), got);
    if (!error.isEmpty())
      return error;
    done += got;
  }
  if (done != length)
    return QStringLiteral("The value was %1 bytes long, but %2 bytes were read.")
        .arg(length)
        .arg(done);
  return QString();
}

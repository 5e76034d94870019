#include "UPgLargeObject.h"

#include <climits>
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgError.h"

namespace {

// libpq's calls take and return an int count.
constexpr qint64 LargestCall = INT_MAX & ~qint64(0xFFFF);

void CheckInTransaction(TPgConnection& conn) {
  conn.StartStatement("lo");
  // Outside a transaction each call would run in one of its own, and the
  // descriptor would be gone before the next.
  if (PQtransactionStatus(conn.Handle()) != PQTRANS_INTRANS)
    throw Exception(QStringLiteral("Large objects are read and written only inside a "
                                   "transaction."));
}

// The large-object calls keep no result, only the connection's message,
// which starts with the severity; the message alone is what users see.
EPgError CallError(const TPgConnection& conn) {
  QString message = EPgError::FromConnection(conn.Handle()).Message();
  for (const QLatin1String severity : {QLatin1String("ERROR:  "), QLatin1String("FATAL:  ")})
    if (message.startsWith(severity))
      message = message.mid(severity.size());
  return EPgError(message);
}

} // namespace

TPgLargeObject::TPgLargeObject(TPgConnection& conn) : FConn(conn) {}

TPgLargeObject::~TPgLargeObject() {
  if (FFd >= 0 && FConn.IsOpen() && !FConn.IsBroken() &&
      PQtransactionStatus(FConn.Handle()) == PQTRANS_INTRANS)
    lo_close(FConn.Handle(), FFd);
}

quint32 TPgLargeObject::Create(TPgConnection& conn, quint32 wanted) {
  CheckInTransaction(conn);
  const ::Oid oid = lo_create(conn.Handle(), wanted);
  if (oid == ::Oid(0))
    throw CallError(conn);
  return oid;
}

QString TPgLargeObject::ReadableCondition(const QString& metadata) {
  // The owner's rights go to every member of the owning role (and to
  // superusers); others need a grant, to them or to public.
  return QStringLiteral("(pg_catalog.current_setting('lo_compat_privileges')::boolean or "
                        "pg_catalog.pg_has_role(%1.lomowner, 'USAGE') or exists (select from "
                        "pg_catalog.aclexplode(%1.lomacl) sv_a where sv_a.privilege_type = "
                        "'SELECT' and (sv_a.grantee = 0 or pg_catalog.pg_has_role(sv_a.grantee, "
                        "'USAGE'))))")
      .arg(metadata);
}

void TPgLargeObject::Unlink(TPgConnection& conn, quint32 oid) {
  CheckInTransaction(conn);
  if (lo_unlink(conn.Handle(), oid) < 0)
    throw CallError(conn);
}

void TPgLargeObject::CheckTransaction() const {
  CheckInTransaction(FConn);
}

void TPgLargeObject::CheckOpen() const {
  if (FFd < 0)
    throw Exception(QStringLiteral("The large object is not open."));
  CheckTransaction();
}

void TPgLargeObject::Fail() const {
  throw CallError(FConn);
}

void TPgLargeObject::Open(quint32 oid, bool forWrite) {
  Close();
  CheckTransaction();
  // INV_READ alone reads the object as of the transaction's snapshot.
  const int fd = lo_open(FConn.Handle(), oid, forWrite ? INV_READ | INV_WRITE : INV_READ);
  if (fd < 0)
    Fail();
  FFd = fd;
  FOid = oid;
}

void TPgLargeObject::Close() {
  if (FFd < 0)
    return;
  const int fd = FFd;
  FFd = -1;
  CheckTransaction();
  if (lo_close(FConn.Handle(), fd) < 0)
    Fail();
}

qint64 TPgLargeObject::Read(char* data, qint64 length) {
  CheckOpen();
  const int n = lo_read(FConn.Handle(), FFd, data, size_t(qMin(length, LargestCall)));
  if (n < 0)
    Fail();
  return n;
}

void TPgLargeObject::Write(const char* data, qint64 length) {
  CheckOpen();
  while (length > 0) {
    const int n = lo_write(FConn.Handle(), FFd, data, size_t(qMin(length, LargestCall)));
    if (n <= 0)
      Fail();
    data += n;
    length -= n;
  }
}

qint64 TPgLargeObject::Seek(qint64 offset, int whence) {
  CheckOpen();
  const pg_int64 place = lo_lseek64(FConn.Handle(), FFd, offset, whence);
  if (place < 0)
    Fail();
  return place;
}

qint64 TPgLargeObject::Tell() {
  CheckOpen();
  const pg_int64 place = lo_tell64(FConn.Handle(), FFd);
  if (place < 0)
    Fail();
  return place;
}

qint64 TPgLargeObject::Size() {
  const qint64 place = Tell();
  const qint64 end = Seek(0, SEEK_END);
  if (end != place)
    Seek(place, SEEK_SET);
  return end;
}

void TPgLargeObject::Truncate(qint64 length) {
  CheckOpen();
  if (lo_truncate64(FConn.Handle(), FFd, length) < 0)
    Fail();
}

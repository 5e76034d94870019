/*
 * Connects tests to the fixture's PostgreSQL cluster with the logon TTestEnv gives, and prepares
 * what they work on: an empty schema of their own, or a file of random bytes. OpenAtLoopbackPort
 * keeps the fixture's user, password and database but swaps host and port, so the client talks to
 * whatever listens there.
 */
#include "PgTest.h"

#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UPgConnection.h"

void ApplyTestLogon(TPgConnection& c) {
  c.SetServer(TTestEnv::PgHost());
  c.SetPort(TTestEnv::PgPort());
  c.SetUsername(TTestEnv::PgUser());
  c.SetPassword(TTestEnv::PgPassword());
  c.SetDatabase(TTestEnv::PgDatabase());
}

void OpenAtLoopbackPort(TPgConnection& c, int port) {
  ApplyTestLogon(c);
  c.SetServer(QStringLiteral("127.0.0.1"));
  c.SetPort(port);
  c.Open();
}

std::unique_ptr<TPgConnection> OpenTestConnection(bool useUnicode) {
  auto c = std::make_unique<TPgConnection>();
  ApplyTestLogon(*c);
  c->SetUseUnicode(useUnicode);
  c->Open();
  return c;
}

QString FreshSchema(TPgConnection& c, const QString& name) {
  c.ExecSQL(QStringLiteral("drop schema if exists \"%1\" cascade").arg(name));
  c.ExecSQL(QStringLiteral("create schema \"%1\"").arg(name));
  return name;
}

void WriteRandomFile(const QString& path, qint64 size, quint32 seed) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  // Seed 0 gives x = 1. A zero state would stay zero under the shifts below, and every chunk would
  // then be all zero bytes.
  quint64 x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (qint64 done = 0; done < size;) {
    auto* p = reinterpret_cast<quint64*>(chunk.data());
    // x carries on from chunk to chunk, so each chunk continues the sequence rather than
    // restarting it.
    for (qsizetype i = 0; i < chunk.size() / 8; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      p[i] = x;
    }
    // The last chunk is cut to what remains: a size of 2.5 MiB writes 1 MiB, 1 MiB, then 0.5 MiB.
    const qint64 n = qMin<qint64>(chunk.size(), size - done);
    ASSERT_EQ(f.write(chunk.constData(), n), n);
    done += n;
  }
}

#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QVariantList>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "PgTest.h"
#include "TestEnv.h"
#include "UDBObjectFactory.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"

// A database object factory logged on to the fixture cluster, a schema of
// the test's own and an empty output folder.
class TransferDb : public ::testing::Test {
protected:
  void SetUp() override {
    SV_REQUIRE_PG();
    RegisterPostgresClasses();
    Factory = std::make_unique<TDBObjectFactory>(QStringLiteral("PostgreSQL"));
    TPgConnection* c = Connection();
    ApplyTestLogon(*c);
    c->SetUseUnicode(true);
    c->Open();
    Schema =
        FreshSchema(*c, QStringLiteral("sv_transfer_%1").arg(QCoreApplication::applicationPid()));
    Out = TTestEnv::Home() + QStringLiteral("/out");
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
  }

  void TearDown() override {
    if (Factory && Connection()->IsOpen())
      Connection()->ExecSQL(QStringLiteral("drop schema if exists \"%1\" cascade").arg(Schema));
  }

  TPgConnection* Connection() const { return Factory->GetConnection(); }
  void Exec(const QString& sql, const QVariantList& params = {}) {
    Connection()->ExecSQL(sql, params);
  }
  // A trigger that discards the rows inserted into the table of the test's
  // schema whose name is like the pattern.
  void DiscardInserts(const QString& table, const QString& like) {
    Exec("create function " + Schema + "." + table +
         "_discard() returns trigger language plpgsql as $$ begin if new.name like '" + like +
         "' then return null; end if; return new; end $$");
    Exec("create trigger " + table + "_discard before insert on " + Schema + "." + table +
         " for each row execute function " + Schema + "." + table + "_discard()");
  }

public:
  // Pseudo-random, incompressible bytes.
  static QByteArray Bytes(int size, quint64 seed) {
    QByteArray b(size, Qt::Uninitialized);
    quint64 x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (int i = 0; i < size; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      b[i] = char(x);
    }
    return b;
  }

  // Every file under the folder: path relative to it -> content.
  static std::map<QString, QByteArray> FilesUnder(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      files[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return files;
  }

  static QStringList LogLines(const QString& log) {
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    QStringList lines;
    // A line's time stamp is dropped; the lines after the first of a
    // multi-line entry have none.
    const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )"));
    for (QString line :
         QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      lines << line.remove(stamp);
    return lines;
  }

protected:
  std::unique_ptr<TDBObjectFactory> Factory;
  QString Schema;
  QString Out;
};

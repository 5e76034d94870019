#pragma once

#include <QString>

// What the fixtures of this test run provide.
struct TTestEnv {
  // The temporary home of this test process.
  static QString Home();
  static QString SourceDir();
  static QString BinaryDir();
  // The fixtures' state folder (SV_TEST_ENV_DIR).
  static QString StateDir();
  // A value from a fixture's env file ("pg.env": PGHOST, PGPORT, PGUSER,
  // PGPASSWORD, PGDATABASE); empty when the fixture did not run.
  static QString Value(const QString& file, const QString& key);

  static QString PgHost() { return Value("pg.env", "PGHOST"); }
  static int PgPort() { return Value("pg.env", "PGPORT").toInt(); }
  static QString PgUser() { return Value("pg.env", "PGUSER"); }
  static QString PgPassword() { return Value("pg.env", "PGPASSWORD"); }
  static QString PgDatabase() { return Value("pg.env", "PGDATABASE"); }
  // Runs psql on the fixture's cluster; returns its standard output and
  // fails the test when psql fails.
  static QString Psql(const QString& sql, const QString& database = QString());
};

// Inside a test: stops it with a failure when the PostgreSQL fixture is absent.
#define SV_REQUIRE_PG()                                                                            \
  do {                                                                                             \
    if (TTestEnv::PgPort() == 0)                                                                   \
      FAIL() << "the PostgreSQL fixture did not run (no pg.env in "                                \
             << qPrintable(TTestEnv::StateDir()) << ")";                                           \
  } while (0)

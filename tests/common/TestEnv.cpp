/*
 * Finds the test run's folders and reads the key=value lines that fixtures leave in env files
 * under the state folder; the PostgreSQL accessors feed Psql, which runs the psql client against
 * the fixture's cluster. Every lookup reopens and rescans its file, and a missing file or key
 * gives an empty string, so a port read through toInt becomes 0.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

QString TTestEnv::Home() {
  return qEnvironmentVariable("HOME");
}

QString TTestEnv::SourceDir() {
  return QStringLiteral(SV_SOURCE_DIR);
}

QString TTestEnv::BinaryDir() {
  return QStringLiteral(SV_BINARY_DIR);
}

QString TTestEnv::StateDir() {
  QString d = qEnvironmentVariable("SV_TEST_ENV_DIR");
  // Without SV_TEST_ENV_DIR the state folder is "testenv" under the build folder.
  return d.isEmpty() ? BinaryDir() + QStringLiteral("/testenv") : d;
}

QString TTestEnv::Value(const QString& file, const QString& key) {
  QFile f(StateDir() + u'/' + file);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QString line = QString::fromUtf8(raw).trimmed();
    // The key must be followed by '=', so "PGPORT" does not match a line "PGPORTX=1". The first
    // match wins, and the value keeps any later '=' ("A=b=c" gives "b=c").
    if (line.startsWith(key + u'='))
      return line.mid(key.size() + 1);
  }
  return QString();
}

QString TTestEnv::Psql(const QString& sql, const QString& database) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The password reaches psql through the environment, not its arguments.
  env.insert("PGPASSWORD", PgPassword());
  p.setProcessEnvironment(env);
  // -X skips any psqlrc, -At prints bare unaligned rows so a single value comes back alone, and
  // ON_ERROR_STOP makes a failing statement end psql with a nonzero exit code.
  p.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-At", "-h", PgHost(), "-p",
                   QString::number(PgPort()), "-U", PgUser(), "-d",
                   database.isEmpty() ? PgDatabase() : database, "-c", sql});
  p.waitForFinished(120000);
  QString out = QString::fromUtf8(p.readAllStandardOutput());
  // A crash or a nonzero exit adds a non-fatal failure; the output read so far is still returned.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    ADD_FAILURE() << "psql failed for: " << qPrintable(sql) << "\n"
                  << p.readAllStandardError().constData();
  return out.trimmed();
}

QString TTestEnv::Program() {
  return qEnvironmentVariable("SV_PROGRAM", BinaryDir() + QStringLiteral("/bin/sorvanto"));
}

QString TTestEnv::ProgramName() {
  return QFileInfo(Program()).fileName();
}

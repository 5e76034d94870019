#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "TestEnv.h"

// A crontab command first on the PATH that keeps its table in a file of the
// test's home; removed again with the object.
class TFakeCrontab {
public:
  TFakeCrontab() {
    const QString bin = TTestEnv::Home() + "/fakebin";
    QDir(bin).removeRecursively();
    QDir().mkpath(bin);
    Table = TTestEnv::Home() + "/crontab.table";
    QFile::remove(Table);
    QFile::copy(TTestEnv::SourceDir() + "/tests/unattended/fake-crontab.sh", bin + "/crontab");
    QFile::setPermissions(bin + "/crontab",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + FPath);
    qputenv("FAKE_CRONTAB", Table.toUtf8());
  }
  ~TFakeCrontab() {
    qputenv("PATH", FPath);
    for (const char* v : {"FAKE_CRONTAB", "FAKE_CRONTAB_READ_ERROR", "FAKE_CRONTAB_WRITE_ERROR"})
      qunsetenv(v);
  }

  void Set(const QByteArray& text) {
    QFile f(Table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray Get() const {
    QFile f(Table);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }

  QString Table;

private:
  QByteArray FPath;
};

// Lines of other programs and of the user: they must come back unchanged,
// down to the blanks, the CR and the missing end of line.
inline const QByteArray Foreign = "SHELL=/bin/sh\n"
                                  "MAILTO=\"\"\n"
                                  "# m h  dom mon dow   command\n"
                                  "*/5 * * * *\t/usr/bin/foreign --when '%Y' \\% \n"
                                  "\n"
                                  "@reboot  echo up\r\n"
                                  "# Sorvanto task: not ours any more\n"
                                  "# a comment right after a marker\n"
                                  "0 1 * * * /bin/true";

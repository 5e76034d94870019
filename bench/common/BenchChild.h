#pragma once

// Runs the benchmark program itself again as a child process, so that each
// measurement starts from a fresh process and its peak memory is its own.

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QStringList>

struct TChildResult {
  int ExitCode = -1;
  // The "key=value" pairs of the line the child printed after "RESULT ".
  QHash<QByteArray, double> Values;
};

inline TChildResult RunSelf(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(), args);
  p.waitForFinished(-1);
  TChildResult r;
  r.ExitCode = p.exitCode();
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (!line.startsWith("RESULT "))
      continue;
    for (const QByteArray& kv : line.mid(7).split(' ')) {
      const QList<QByteArray> pair = kv.split('=');
      r.Values.insert(pair[0], pair.value(1).toDouble());
    }
  }
  return r;
}

// demo-logon HOST PORT USER DATABASE < password
// Adds the logon to the remembered logons and makes it the last one used.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "UException.h"
#include "UPostgresDBLogonOption.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: demo-logon HOST PORT USER DATABASE < password\n");
    return 2;
  }
  // The password comes on standard input so it never shows in a process list.
  QTextStream in(stdin);
  TPostgresDBLogonOption o;
  o.Server = QString::fromLocal8Bit(argv[1]);
  o.Port = QString::fromLocal8Bit(argv[2]);
  o.Username = QString::fromLocal8Bit(argv[3]);
  o.Database = QString::fromLocal8Bit(argv[4]);
  o.Password = in.readLine();
  o.SavePassword = true;
  o.UseUnicode = QStringLiteral("True");
  const QString name = o.Username + u'@' + o.Server + u':' + o.Port + u':' + o.Database;
  try {
    o.SaveToRegistry(name);
    o.WriteLastLogonName(name, QString());
  } catch (const Exception& e) {
    std::fprintf(stderr, "demo-logon: %s\n", qPrintable(e.Message()));
    return 1;
  }
  std::printf("Remembered logon %s\n", qPrintable(name));
  return 0;
}

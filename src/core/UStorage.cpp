#include "UStorage.h"

#include <QDir>
#include <QStandardPaths>

#include "UException.h"
#include "URegistry.h"

void WriteRegString(const QString& key, const QString& name, const QString& value) {
  TRegistry reg;
  if (reg.OpenKey(key, true))
    reg.WriteString(name, value);
}

QString ReadRegString(const QString& key, const QString& name) {
  TRegistry reg;
  if (!reg.OpenKey(key, true))
    return QString();
  if (reg.ValueExists(name)) {
    try {
      return reg.ReadString(name);
    } catch (const Exception&) {
      return QString();
    }
  }
  reg.WriteString(name, QString());
  return QString();
}

QString GetAppDataFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty()) {
    QString home = QDir::homePath();
    if (home.isEmpty())
      return QString();
    base = home + QLatin1String("/.local/share");
  }
  while (base.size() > 1 && base.endsWith(u'/'))
    base.chop(1);
  return base;
}

QString GetDocumentsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  while (docs.size() > 1 && docs.endsWith(u'/'))
    docs.chop(1);
  return docs;
}

QString GetDataFolder(const QString& name) {
  QString path = GetAppDataFolder() + u'/' + name;
  QDir dir(path);
  if (!dir.exists()) {
    // XDG folders may be missing on a fresh account, so make the parents too.
    if (!QDir().mkpath(path) && !dir.exists())
      throw Exception(QStringLiteral("Cannot create \"%1\"").arg(path));
  }
  return path + u'/';
}

QString GetExceptionLogFileName(const QString& name) {
  return GetDataFolder(name) + QLatin1String("exception.log");
}

QString GetProductDataFolder() {
  return GetDataFolder(QLatin1String(ProductName));
}

QString GetConfigIniFileName() {
  return GetAppDataFolder() + u'/' + QLatin1String(ProductName) + QLatin1String("/config.ini");
}

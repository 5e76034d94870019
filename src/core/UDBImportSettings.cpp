/*
 * Reads the column type that new tables fall back to from the DBImport section of config.ini; with
 * no such file, DefaultFieldType keeps its current value.
 */
#include "UDBImportSettings.h"

#include <QFileInfo>

#include "UMyIniFile.h"
#include "UStorage.h"

QString TDBImportSettings::DefaultFieldType;

void TDBImportSettings::Load() {
  QString file = GetConfigIniFileName();
  if (!QFileInfo::exists(file))
    return;
  DefaultFieldType = TMyIniFile(file).ReadString(QStringLiteral("DBImport"),
                                                 QStringLiteral("DefaultFieldType"), QString());
}

/*
 * Loads and saves the two static switches in config.ini, and reads the password settings from that
 * file on every call without caching them. When the file is missing, Load leaves the current
 * static values as they are and the password getters return their defaults.
 */
#include "UTarnwickSettings.h"

#include <QFileInfo>

#include "UMyIniFile.h"
#include "UStorage.h"

bool TTarnwickSettings::UseLobValueAsName = false;
bool TTarnwickSettings::TabFromContent = true;
const char* const TTarnwickSettings::DefaultPasswordPassphrase = "59083";

void TTarnwickSettings::Load() {
  QString file = GetConfigIniFileName();
  if (!QFileInfo::exists(file))
    return;
  const TMyIniFile ini(file);
  UseLobValueAsName =
      ini.ReadBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), false);
  TabFromContent = ini.ReadBool(QStringLiteral("Viewer"), QStringLiteral("TabFromContent"), true);
}

void TTarnwickSettings::Save() {
  // Called to have the product data folder created so the ini file can be written; per the storage
  // header it throws when the folder cannot be made.
  GetProductDataFolder();
  TMyIniFile ini(GetConfigIniFileName());
  ini.WriteBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), UseLobValueAsName);
  ini.WriteBool(QStringLiteral("Viewer"), QStringLiteral("TabFromContent"), TabFromContent);
}

QString TTarnwickSettings::PasswordPassphrase() {
  QString file = GetConfigIniFileName();
  if (!QFileInfo::exists(file))
    return QLatin1String(DefaultPasswordPassphrase);
  QString value = TMyIniFile(file).ReadString(QStringLiteral("Security"),
                                              QStringLiteral("PasswordPassphrase"), QString());
  // An empty or missing PasswordPassphrase entry also gives the default.
  return value.isEmpty() ? QLatin1String(DefaultPasswordPassphrase) : value;
}

int TTarnwickSettings::PasswordFormat() {
  QString file = GetConfigIniFileName();
  if (!QFileInfo::exists(file))
    return 2;
  // Only the exact text "1" after trimming selects format 1; "01", "true" or anything else gives
  // 2.
  return TMyIniFile(file)
                     .ReadString(QStringLiteral("Security"), QStringLiteral("PasswordFormat"),
                                 QString())
                     .trimmed() == QLatin1String("1")
             ? 1
             : 2;
}

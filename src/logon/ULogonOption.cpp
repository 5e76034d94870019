#include "ULogonOption.h"

#include <QFileInfo>

#include "UCryptUtil.h"
#include "UException.h"
#include "UMyIniFile.h"
#include "URegistry.h"
#include "UStringUtils.h"

QString TLogonOption::GetRegistryKey(const QString& name) const {
  return GetRegistryListKey() + u'\\' + EncodeName(name);
}

QString TLogonOption::EncodeName(const QString& name) {
  QString r = name;
  return r.replace(u'\\', QLatin1String("//"));
}

QString TLogonOption::DecodeName(const QString& name) {
  QString r = name;
  r.replace(QLatin1String("//"), QLatin1String("\\"));
  return r.replace(QLatin1String("_$slash$_"), QLatin1String("\\"));
}

void TLogonOption::ListLogonNames(QStringList& list) const {
  list.clear();
  TRegistry reg;
  if (!reg.OpenKey(GetRegistryListKey(), true))
    return;
  QStringList names = reg.GetKeyNames();
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(QLatin1String("LastTime"), Qt::CaseInsensitive) == 0) {
      names.removeAt(i);
      break;
    }
  for (const QString& n : names)
    list << DecodeName(n);
}

QString TLogonOption::ReadLastLogonName(const QString& mode) const {
  TRegistry reg;
  if (!reg.OpenKey(GetRegistryListKey(), true))
    return QString();
  const QString value = QStringLiteral("Last") + mode + QStringLiteral("Server");
  return ReadStringValue(reg, value);
}

void TLogonOption::WriteLastLogonName(const QString& name, const QString& mode) const {
  TRegistry reg;
  if (reg.OpenKey(GetRegistryListKey(), true))
    reg.WriteString(QStringLiteral("Last") + mode + QStringLiteral("Server"), name);
}

bool TLogonOption::UseUnicodeAsBool(const QString& text, bool* ok) {
  bool value = false;
  bool converted = TryStrToBool(text, value);
  if (ok)
    *ok = converted;
  return converted && value;
}

void TLogonOption::OpenLogonKey(TRegistry& reg, const QString& name) const {
  if (!reg.OpenKey(GetRegistryKey(name), true))
    throw Exception(
        QStringLiteral("Failed to open the registry key \"%1\"").arg(GetRegistryKey(name)));
}

QString TLogonOption::ReadStringValue(TRegistry& reg, const QString& value) {
  return reg.ValueExists(value) ? reg.ReadString(value) : QString();
}

bool TLogonOption::ReadBoolValue(TRegistry& reg, const QString& value, bool def) {
  return reg.ValueExists(value) ? reg.ReadInteger(value) != 0 : def;
}

QString TLogonOption::PlainPassword(const QString& stored, bool encrypted) {
  return encrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

TMyIniFile TLogonOption::PrivateIni(const QString& fileName) {
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  ini.SetPrivate(true);
  return ini;
}

void TLogonOption::LoadFromRegistry(const QString& name) {
  TRegistry reg;
  OpenLogonKey(reg, name);
  SavePassword = ReadBoolValue(reg, QStringLiteral("Save Password"), false);
  PasswordEncrypted = ReadBoolValue(reg, QStringLiteral("PasswordEncrypted"), false);
  QString text = ReadStringValue(reg, QStringLiteral("Password"));
  Password = PlainPassword(text, PasswordEncrypted);
}

void TLogonOption::SaveToRegistry(const QString& name) {
  TRegistry reg;
  OpenLogonKey(reg, name);
  reg.WriteBool(QStringLiteral("Save Password"), SavePassword);
  reg.WriteBool(QStringLiteral("PasswordEncrypted"), true);
  reg.WriteString(QStringLiteral("Password"),
                  SavePassword && !Password.isEmpty() ? EncryptPassword(Password) : QString());
}

void TLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  SavePassword = ini.ReadBool(section, QStringLiteral("SavePassword"), false);
  PasswordEncrypted = ini.ReadBool(section, QStringLiteral("PasswordEncrypted"), false);
  Password = PlainPassword(ini.ReadString(section, QStringLiteral("Password"), QString()),
                           PasswordEncrypted);
}

void TLogonOption::SaveToIni(const QString& fileName, const QString& section) {
  TMyIniFile ini = PrivateIni(fileName);
  ini.WriteBool(section, QStringLiteral("SavePassword"), SavePassword);
  ini.WriteBool(section, QStringLiteral("PasswordEncrypted"), true);
  // An unattended run needs the password whether or not the dialog keeps it.
  ini.WriteString(section, QStringLiteral("Password"),
                  Password.isEmpty() ? QString() : EncryptPassword(Password));
}

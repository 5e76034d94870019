/*
 * Stores the common part of a named logon: the save-password switch, and the password with its
 * format number. These go under a per-type registry key or in an ini section. Logon names are
 * escaped into registry key names and back, and the last name used in each mode is kept beside the
 * list. Passwords are deciphered on load and enciphered on save in the current format, with the
 * format number written next to the text. The registry helpers fall back to defaults for missing
 * values.
 */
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

// Backslash separates registry keys, so each one in a name becomes "//": "a\b" gives the key
// "a//b".
QString TLogonOption::EncodeName(const QString& name) {
  QString r = name;
  return r.replace(u'\\', QLatin1String("//"));
}

// Both "//" and "_$slash$_" decode to a backslash.
QString TLogonOption::DecodeName(const QString& name) {
  QString r = name;
  r.replace(QLatin1String("//"), QLatin1String("\\"));
  return r.replace(QLatin1String("_$slash$_"), QLatin1String("\\"));
}

void TLogonOption::ListLogonNames(QStringList& list) const {
  list.clear();
  TRegistry reg;
  // When the list key cannot be opened, the list stays empty.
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
  // Example: mode "Multi" reads the value "LastMultiServer"; a missing value gives the empty text.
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
  // Text that does not convert counts as false, and ok reports whether it converted.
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

int TLogonOption::ReadIntValue(TRegistry& reg, const QString& value, int def) {
  return reg.ValueExists(value) ? static_cast<int>(reg.ReadInteger(value)) : def;
}

QString TLogonOption::PlainPassword(const QString& stored, int format) {
  return DecryptPassword(stored, format);
}

// Turns a decipher failure into an empty password and a message in error. Only Exception is
// caught; any other failure still throws.
QString TLogonOption::ReadablePassword(const QString& stored, int format, QString& error) {
  error.clear();
  try {
    return PlainPassword(stored, format);
  } catch (const Exception& e) {
    error = e.Message();
    return QString();
  }
}

void TLogonOption::WritePassword(TRegistry& reg, const QString& formatValue,
                                 const QString& textValue, const QString& plain) {
  const int format = PasswordSaveFormat();
  // The text first: when it cannot be made, the stored pair stays as it was.
  const QString text = EncryptPassword(plain, format);
  reg.WriteInteger(formatValue, static_cast<quint32>(format));
  reg.WriteString(textValue, text);
}

void TLogonOption::WritePassword(TMyIniFile& ini, const QString& section, const QString& formatKey,
                                 const QString& textKey, const QString& plain) {
  const int format = PasswordSaveFormat();
  const QString text = EncryptPassword(plain, format);
  ini.WriteInteger(section, formatKey, format);
  ini.WriteString(section, textKey, text);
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
  // A missing format number means plain text.
  PasswordEncrypted = ReadIntValue(reg, QStringLiteral("PasswordEncrypted"), pfPlain);
  QString text = ReadStringValue(reg, QStringLiteral("Password"));
  // Unlike LoadFromIni, which lets a decipher error throw, the registry load keeps the message in
  // PasswordError and continues.
  Password = ReadablePassword(text, PasswordEncrypted, PasswordError);
}

void TLogonOption::SaveToRegistry(const QString& name) {
  TRegistry reg;
  OpenLogonKey(reg, name);
  reg.WriteBool(QStringLiteral("Save Password"), SavePassword);
  // When SavePassword is off, the empty text is written, which replaces any password saved before.
  WritePassword(reg, QStringLiteral("PasswordEncrypted"), QStringLiteral("Password"),
                SavePassword ? Password : QString());
}

void TLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  SavePassword = ini.ReadBool(section, QStringLiteral("SavePassword"), false);
  PasswordEncrypted = ini.ReadInteger(section, QStringLiteral("PasswordEncrypted"), pfPlain);
  Password = PlainPassword(ini.ReadString(section, QStringLiteral("Password"), QString()),
                           PasswordEncrypted);
}

void TLogonOption::SaveToIni(const QString& fileName, const QString& section) {
  // PrivateIni opens the file by its absolute path and marks it private before any value is
  // written.
  TMyIniFile ini = PrivateIni(fileName);
  ini.WriteBool(section, QStringLiteral("SavePassword"), SavePassword);
  // An unattended run needs the password whether or not the dialog keeps it.
  WritePassword(ini, section, QStringLiteral("PasswordEncrypted"), QStringLiteral("Password"),
                Password);
}

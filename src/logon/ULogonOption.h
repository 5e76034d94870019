#pragma once

#include <QString>
#include <QStringList>

#include "UObject.h"

class TRegistry;
class TStringList;
class TMyIniFile;

// The settings of one logon and their registry, INI and command-line forms:
// the password part and the recent-logon list.
class TLogonOption : public TObject {
public:
  QString Password; // plain
  bool SavePassword = false;
  // The format of the stored password text (TPasswordFormat); set by
  // loading, written as the format passwords are saved in now.
  int PasswordEncrypted = 0;
  QString ErrorMessage;
  // Why the password of the last registry load could not be read (a lost
  // key file, say); empty when it could. The other values are loaded.
  QString PasswordError;
  // "True"/"False", "0" from a registry without the value, or the
  // command line's lower-cased text; see UseUnicodeAsBool.
  QString UseUnicode;

  virtual QString GetRegistryListKey() const = 0;
  virtual bool Validate() = 0;
  virtual void LoadFromRegistry(const QString& name);
  virtual void SaveToRegistry(const QString& name);
  virtual void LoadFromIni(const QString& fileName, const QString& section);
  virtual void SaveToIni(const QString& fileName, const QString& section);
  virtual QString GetDisplayTypeName() const = 0;
  virtual void LoadFromParams(const TStringList& params) = 0;
  virtual QString GetCommandLineText() const = 0;
  virtual QString GetDescription() const { return QString(); }

  QString GetRegistryKey(const QString& name) const;
  static QString EncodeName(const QString& name);
  static QString DecodeName(const QString& name);
  void ListLogonNames(QStringList& list) const;
  QString ReadLastLogonName(const QString& mode) const;
  void WriteLastLogonName(const QString& name, const QString& mode) const;

  // "true"/"false" in any letter case or a whole number; false with ok unset
  // for any other text.
  static bool UseUnicodeAsBool(const QString& text, bool* ok = nullptr);

  // Values of the open logon key. A missing string reads as empty; a DWORD
  // read as a Boolean gives the default when missing and fails when it has
  // the wrong type.
  static QString ReadStringValue(TRegistry& reg, const QString& value);
  static bool ReadBoolValue(TRegistry& reg, const QString& value, bool def);
  // A DWORD value; def when missing.
  static int ReadIntValue(TRegistry& reg, const QString& value, int def);
  // A stored password text in the given format into the plain password.
  static QString PlainPassword(const QString& stored, int format);
  // As PlainPassword; a text that cannot be deciphered gives the empty
  // password and its reason in error, which is cleared otherwise. A saved
  // logon stays usable: the user types the password again.
  static QString ReadablePassword(const QString& stored, int format, QString& error);
  // Stores a password the way passwords are saved now: the "...Encrypted"
  // format value and the text.
  static void WritePassword(TRegistry& reg, const QString& formatValue, const QString& textValue,
                            const QString& plain);
  static void WritePassword(TMyIniFile& ini, const QString& section, const QString& formatKey,
                            const QString& textKey, const QString& plain);

protected:
  // Opens the logon's key, creating it, as every access does.
  void OpenLogonKey(TRegistry& reg, const QString& name) const;
  // Files holding passwords are written for their owner only.
  static TMyIniFile PrivateIni(const QString& fileName);
};

#pragma once

#include "UBatchOptions.h"

class TDBLogonOption;

// A script whose task file also carries the logon, so the run logs on by
// itself.
class TLogonBatchOptions : public TBatchOptions {
public:
  TDBLogonOption* SourceLogonOption = nullptr; // not owned
  TDBLogonOption* TargetLogonOption = nullptr; // not owned

  // The logons' own checks first, then the file names.
  bool Validate() override;
  // The logon sections into the task file, then the script.
  void WriteBatchFile() override;

  QString GetSourceTypeName() const { return TypeName(SourceLogonOption); }
  QString GetTargetTypeName() const { return TypeName(TargetLogonOption); }
  QString GetSourceText() const { return LogonText(SourceLogonOption); }
  QString GetTargetText() const { return LogonText(TargetLogonOption); }
  // What the dialog says when a logon has no password to store; empty
  // otherwise.
  QString GetPasswordNote() const;

  // The value after password=" shown as six asterisks.
  static QString MaskPassword(const QString& text);

private:
  static QString TypeName(const TDBLogonOption* option);
  static QString LogonText(TDBLogonOption* option);
};

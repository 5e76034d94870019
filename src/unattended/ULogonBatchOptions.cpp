#include "ULogonBatchOptions.h"

#include "UDBLogonOption.h"

namespace {
const QString Mask = QStringLiteral("******");
}

bool TLogonBatchOptions::Validate() {
  for (TDBLogonOption* option : {SourceLogonOption, TargetLogonOption})
    if (option && !option->Validate()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::WriteBatchFile() {
  if (SourceLogonOption)
    SourceLogonOption->SaveToIni(SessionFile, QStringLiteral("SourceDB"));
  if (TargetLogonOption)
    TargetLogonOption->SaveToIni(SessionFile, QStringLiteral("TargetDB"));
  TBatchOptions::WriteBatchFile();
}

QString TLogonBatchOptions::MaskPassword(const QString& text) {
  const QString marker = QStringLiteral("password=\"");
  const int at = text.indexOf(marker);
  if (at < 0)
    return text;
  const int valueStart = at + marker.size();
  const int close = text.indexOf(u'"', valueStart);
  const QString rest = close < 0 ? QString() : text.mid(close + 1);
  return text.left(valueStart) + Mask + u'"' + rest;
}

QString TLogonBatchOptions::TypeName(const TDBLogonOption* option) {
  return option ? option->GetDisplayTypeName() : QString();
}

QString TLogonBatchOptions::LogonText(TDBLogonOption* option) {
  if (!option)
    return QString();
  // A password holding a quote would end the masked part early and show
  // its tail, so the text is made with the mask already in its place.
  // An empty password shows as empty: the run looks it up in ~/.pgpass.
  if (option->Password.isEmpty())
    return option->GetCommandLineText();
  const QString password = option->Password;
  option->Password = Mask;
  const QString text = option->GetCommandLineText();
  option->Password = password;
  return MaskPassword(text);
}

QString TLogonBatchOptions::GetPasswordNote() const {
  for (const TDBLogonOption* option : {SourceLogonOption, TargetLogonOption})
    if (option && option->Password.isEmpty())
      return QStringLiteral("No password is stored: the run takes it from ~/.pgpass, or from "
                            "the file PGPASSFILE names.");
  return QString();
}

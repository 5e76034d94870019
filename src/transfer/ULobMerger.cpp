#include "ULobMerger.h"

#include "UDBDictionary.h"
#include "UException.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UStringUtils.h"

QString TLobMerger::BuildMergeSelect() const {
  const TDBDictionary* catalog = Catalog();
  QString sql = QStringLiteral("select ") + catalog->QuoteName(FLobField) +
                QStringLiteral(" from ") + catalog->QualifiedName(FSchema, FTable);
  const QString w = Trim(FWhere);
  if (w.isEmpty())
    return sql;
  if (StartsWithKeyword(w, QLatin1String("where")))
    return sql + u' ' + FWhere;
  return sql + QStringLiteral(" where ") + FWhere;
}

void TLobMerger::BeforeRun() {
  RecordIndex = 0;
  OpenStream(BuildMergeSelect(), true);
  // Unbuffered, so a value that cannot be written fails its own row.
  FOutputStream = std::make_unique<QFile>(FOutputFileName);
  if (!FOutputStream->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2")
                        .arg(FOutputFileName, FOutputStream->errorString()));
}

void TLobMerger::AfterRun() {
  FOutputStream.reset();
  TLobConverter::AfterRun();
}

void TLobMerger::ConvertCurrentRecord() {
  TPgField* lob = DBQuery()->Fields(0);
  if (lob->IsNull())
    return;
  lob->SaveToStream(FOutputStream.get());
  if (FOutputStream->write("\r\n", 2) != 2)
    throw Exception(QStringLiteral("Cannot write the value: %1").arg(FOutputStream->errorString()));
}

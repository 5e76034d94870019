#include "ULobImportSessionExecutor.h"

#include "UException.h"
#include "ULobConverter.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "ULobObjectFactory.h"

TLobImportSessionExecutor::TLobImportSessionExecutor(TLobObjectFactory& factory)
    : TSessionExecutor(factory.CreateImporter()) {}

bool TLobImportSessionExecutor::Execute() {
  if (!dynamic_cast<TLobImportSession*>(Session))
    throw Exception(TLobConverter::InvalidCastMessage());
  return RunConverter(QStringLiteral("In TLobImportSessionExecutor.Execute, "),
                      QStringLiteral("Lob Import Has Exception."));
}

qint64 TLobImportSessionExecutor::FailedRecords() const {
  const auto* importer = dynamic_cast<const TLobImporter*>(Converter());
  return TSessionExecutor::FailedRecords() + (importer ? importer->UnsettledFiles() : 0);
}

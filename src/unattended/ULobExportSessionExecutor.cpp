#include "ULobExportSessionExecutor.h"

#include "UException.h"
#include "ULobExportSession.h"
#include "ULobExporter.h"
#include "ULobObjectFactory.h"

TLobExportSessionExecutor::TLobExportSessionExecutor(TLobObjectFactory& factory)
    : TSessionExecutor(factory.CreateExporter()) {}

bool TLobExportSessionExecutor::Execute() {
  if (!dynamic_cast<TLobExportSession*>(Session))
    throw Exception(TLobConverter::InvalidCastMessage());
  return RunConverter(QStringLiteral("In TLobExportSessionExecutor.Execute, "),
                      QStringLiteral("Lob Export Has Exception."));
}

qint64 TLobExportSessionExecutor::FailedRecords() const {
  const auto* exporter = dynamic_cast<const TLobExporter*>(Converter());
  return TSessionExecutor::FailedRecords() + (exporter ? exporter->MissingObjects() : 0);
}

/*
 * Runs an export session with the factory's exporter, then, when the session's Verify is set,
 * checks the folder with a verifier of the export kind.
 */
#include "ULobExportSessionExecutor.h"

#include "UException.h"
#include "ULobExportSession.h"
#include "ULobExporter.h"
#include "ULobObjectFactory.h"
#include "ULobVerifier.h"

TLobExportSessionExecutor::TLobExportSessionExecutor(TLobObjectFactory& factory)
    : TSessionExecutor(factory.CreateExporter()) {
  // A default export session names the kind of verifier the factory builds.
  SetVerifier(factory.CreateVerifier(TLobExportSession()));
}

bool TLobExportSessionExecutor::Execute() {
  const auto* session = dynamic_cast<TLobExportSession*>(Session);
  if (!session)
    throw Exception(TLobConverter::InvalidCastMessage());
  return VerifyAfterRun(RunConverter(QStringLiteral("In TLobExportSessionExecutor.Execute, "),
                                     QStringLiteral("Lob Export Has Exception.")),
                        session->Verify);
}

qint64 TLobExportSessionExecutor::FailedRecords() const {
  const auto* exporter = dynamic_cast<const TLobExporter*>(Converter());
  // A converter that is not an exporter adds nothing beyond the base count.
  return TSessionExecutor::FailedRecords() + (exporter ? exporter->MissingObjects() : 0);
}

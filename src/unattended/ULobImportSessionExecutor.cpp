/*
 * Runs an import session with the factory's importer and, when the session's Verify is set, checks
 * the folder afterwards with a verifier of the import kind.
 */
#include "ULobImportSessionExecutor.h"

#include "UException.h"
#include "ULobConverter.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "ULobObjectFactory.h"
#include "ULobVerifier.h"

TLobImportSessionExecutor::TLobImportSessionExecutor(TLobObjectFactory& factory)
    : TSessionExecutor(factory.CreateImporter()) {
  SetVerifier(factory.CreateVerifier(TLobImportSession()));
}

bool TLobImportSessionExecutor::Execute() {
  // The session must be an import session; any other class throws the invalid-cast error before
  // the converter runs.
  const auto* session = dynamic_cast<TLobImportSession*>(Session);
  if (!session)
    throw Exception(TLobConverter::InvalidCastMessage());
  return VerifyAfterRun(RunConverter(QStringLiteral("In TLobImportSessionExecutor.Execute, "),
                                     QStringLiteral("Lob Import Has Exception.")),
                        session->Verify);
}

qint64 TLobImportSessionExecutor::FailedRecords() const {
  const auto* importer = dynamic_cast<const TLobImporter*>(Converter());
  // Unsettled files add to the base count: 2 converter errors and 3 unsettled files report 5.
  return TSessionExecutor::FailedRecords() + (importer ? importer->UnsettledFiles() : 0);
}

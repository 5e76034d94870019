/*
 * Builds LOB importers and exporters on the database factory it was given, and passes each one the
 * KeepRecentSession setting. It chooses a verifier by the runtime type of a task session.
 */
#include "ULobObjectFactory.h"

#include "ULobExportSession.h"
#include "ULobExportVerifier.h"
#include "ULobExporter.h"
#include "ULobImportSession.h"
#include "ULobImportVerifier.h"
#include "ULobImporter.h"

QString TLobObjectFactory::GetLobCellMarker(TFieldType fieldType) {
  return fieldType == ftMemo || fieldType == ftWideMemo ? QStringLiteral("5") : QStringLiteral("1");
}

void TLobObjectFactory::Equip(TLobConverter& converter) const {
  // Only this flag is copied; the database factory goes in through the constructor.
  converter.KeepRecentSession = KeepRecentSession;
}

std::unique_ptr<TLobConverter> TLobObjectFactory::CreateImporter() {
  auto importer = std::make_unique<TLobImporter>(FDBFactory);
  Equip(*importer);
  return importer;
}

std::unique_ptr<TLobExporter> TLobObjectFactory::CreateExporter() {
  auto exporter = std::make_unique<TLobExporter>(FDBFactory);
  Equip(*exporter);
  return exporter;
}

std::unique_ptr<TLobVerifier> TLobObjectFactory::CreateVerifier(const TTaskSession& kind) {
  if (dynamic_cast<const TLobExportSession*>(&kind))
    return std::make_unique<TLobExportVerifier>();
  if (dynamic_cast<const TLobImportSession*>(&kind))
    return std::make_unique<TLobImportVerifier>();
  // Any other session kind gets null, so callers must check.
  return nullptr;
}

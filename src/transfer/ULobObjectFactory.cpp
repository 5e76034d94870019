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

std::unique_ptr<TLobConverter> TLobObjectFactory::CreateImporter() {
  return std::make_unique<TLobImporter>();
}

std::unique_ptr<TLobExporter> TLobObjectFactory::CreateExporter() {
  return std::make_unique<TLobExporter>();
}

std::unique_ptr<TLobVerifier> TLobObjectFactory::CreateVerifier(const TTaskSession& kind) {
  if (dynamic_cast<const TLobExportSession*>(&kind))
    return std::make_unique<TLobExportVerifier>();
  if (dynamic_cast<const TLobImportSession*>(&kind))
    return std::make_unique<TLobImportVerifier>();
  return nullptr;
}

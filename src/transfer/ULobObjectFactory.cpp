#include "ULobObjectFactory.h"

#include "ULobExporter.h"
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

#pragma once

#include <QString>
#include <memory>

#include "UFieldType.h"
#include "UObject.h"

class TLobConverter;
class TLobExporter;
class TLobVerifier;
class TTaskSession;

// Gives the rest of the program its LOB converters. The application object
// owns one.
class TLobObjectFactory : public TObject {
public:
  // The query grid's image index for a non-empty LOB cell: "5" for text
  // values, "1" for any other kind.
  virtual QString GetLobCellMarker(TFieldType fieldType);
  virtual void SupportInfo() {}
  // The importer of files into a LOB column (a TLobImporter).
  virtual std::unique_ptr<TLobConverter> CreateImporter();
  std::unique_ptr<TLobExporter> CreateExporter();
  // The check of a folder against a column for tasks of the session's
  // kind; none for a kind that has no such check.
  std::unique_ptr<TLobVerifier> CreateVerifier(const TTaskSession& kind);
};

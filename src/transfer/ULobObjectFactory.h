#pragma once

#include <QString>
#include <memory>

#include "UFieldType.h"
#include "UObject.h"

class TDBObjectFactory;
class TLobConverter;
class TLobExporter;
class TLobVerifier;
class TTaskSession;

// Gives the rest of the program its LOB converters. The application object
// owns one and hands it the database object factory the converters work on.
class TLobObjectFactory : public TObject {
public:
  explicit TLobObjectFactory(TDBObjectFactory* dbFactory = nullptr) : FDBFactory(dbFactory) {}

  // Window runs keep a copy of each run's session in the data folder.
  bool KeepRecentSession = false;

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

private:
  // Hands the converter what this factory was given.
  void Equip(TLobConverter& converter) const;

  TDBObjectFactory* FDBFactory;
};

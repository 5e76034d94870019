#pragma once

#include <QByteArray>

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class THexView;

// The Hex tab of large objects: the value's bytes as a hex dump. The bytes
// are shown where the query holds them, so a value is in memory once; a
// large object of the server is read only where it is shown.
class TAlterBlobHexDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterBlobHexDBViewForm(QWidget* parent = nullptr);
  ~TAlterBlobHexDBViewForm() override;

  void Attach(TPgDataLink* link) override;
  void Detach() override;
  void LoadValueFromFile() override;
  bool ReadsWholeValue() const override { return false; }

  THexView* HexEditor;

protected:
  // A large object is streamed to the file in pieces.
  void WriteValueFile(const TPgField* field, const QString& fileName) override;

private:
  void ShowValue();

  // Follows the field, so the view never holds bytes the query let go of.
  TPgDataLink FHexLink;
  QByteArray FStream;
};

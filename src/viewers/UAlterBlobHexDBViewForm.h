#pragma once

#include <QByteArray>

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class THexView;

// The Hex tab of large objects: the value's bytes as a hex dump. The bytes
// are shown where the query holds them, so a value is in memory once.
class TAlterBlobHexDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterBlobHexDBViewForm(QWidget* parent = nullptr);
  ~TAlterBlobHexDBViewForm() override;

  void Attach(TPgDataLink* link) override;
  void Detach() override;
  void LoadValueFromFile() override;

  THexView* HexEditor;

private:
  void ShowValue();

  // Follows the field, so the view never holds bytes the query let go of.
  TPgDataLink FHexLink;
  QByteArray FStream;
};

/*
 * Declares the Hex tab for byte columns. It has a hex view fed by its own data link, which follows
 * the viewer's field, and a buffer holding the shown bytes. File loads and saves go through that
 * buffer's conversion.
 */
#pragma once

#include <QBuffer>

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class THexView;

// The Hex tab of byte columns.
class TAlterBinaryHexDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterBinaryHexDBViewForm(QWidget* parent = nullptr);
  ~TAlterBinaryHexDBViewForm() override;

  void Attach(TPgDataLink* link) override;
  void Detach() override;
  void LoadValueFromFile() override;

  THexView* HexEditor;

protected:
  // Through the stream the view shows.
  void WriteValueFile(const TPgField* field, const QString& fileName) override;
  void ReadValueFile(const QString& fileName) override;

private:
  void ShowValue();

  TPgDataLink FHexLink;
  QBuffer FStream;
};

#pragma once

#include <QImage>

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class QLabel;
class QScrollArea;
class QToolBar;
class QToolButton;

// The Image tab: the value as a picture in any format the toolkit's image
// readers know, at its own size or fitted to the panel's height or width.
class TAlterImageDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TAlterImageDBViewForm(QWidget* parent = nullptr);
  ~TAlterImageDBViewForm() override;

  void Attach(TPgDataLink* link) override;
  void Detach() override;
  void SaveValueToFile() override;
  void LoadValueFromFile() override;

  // After Attach: whether the value was a picture.
  bool PictureLoaded() const { return !FPicture.isNull(); }
  const QImage& Picture() const { return FPicture; }
  // Decodes bytes with the image readers; a null image for anything else.
  static QImage DecodePicture(QByteArrayView bytes);

  void btnFitHeightClick();
  void btnFitWidthClick();
  void btnNormalSizeClick();

  QToolBar* tlbImage;
  QToolButton* btnFitHeight;
  QToolButton* btnFitWidth;
  QToolButton* btnNormalSize;
  QScrollArea* Panel1;
  QLabel* DBImage;

private:
  // report: a value that cannot be read throws instead of showing nothing.
  void LoadPicture(bool report);
  void ShowAt(QSize size);

  TPgDataLink FImageLink;
  QImage FPicture;
  // The last value decoded, so the probe of the viewer selection and the
  // showing that follows decode a picture once.
  QByteArray FDecodedKey;
  QImage FDecoded;
};

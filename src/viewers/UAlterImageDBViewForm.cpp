/*
 * Shows a field's value as a picture at its own size or fitted to the scroll panel's height or
 * width, and saves or loads it as an image file. FImageLink follows the viewer's field and redraws
 * through LoadPicture on each change. Attach passes report so a failure surfaces to its caller,
 * while change callbacks swallow it. Decoding is cached under a key of size and end hashes, so
 * probing a value and then showing it decodes once. FPicture holds what is shown and drives the
 * three fit buttons.
 */
#include "UAlterImageDBViewForm.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UPgField.h"
#include "UPictureFilters.h"

namespace {

// Adds a text button whose tooltip repeats its text; the bar is its parent.
QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QLatin1String(name));
  b->setText(hint);
  b->setToolTip(hint);
  bar->addWidget(b);
  return b;
}

// Names a value by its size and the hash of its two ends: enough to tell
// the value just probed from another, without reading it all.
QByteArray ValueKey(QByteArrayView bytes) {
  QCryptographicHash h(QCryptographicHash::Sha1);
  // For a value under 4096 bytes both hashed parts are the whole value; e.g. 100 bytes hashes
  // bytes 0 to 99 twice.
  const qsizetype part = qMin<qsizetype>(bytes.size(), 4096);
  h.addData(bytes.first(part));
  h.addData(bytes.last(part));
  // E.g. a 10000-byte value gives "10000:" followed by the raw SHA-1 result.
  return QByteArray::number(bytes.size()) + ':' + h.result();
}

} // namespace

TAlterImageDBViewForm::TAlterImageDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "AlterImageDBViewForm", QStringLiteral("Image")) {
  tlbImage = new QToolBar(this);
  tlbImage->setObjectName(QStringLiteral("tlbImage"));
  btnFitHeight = ToolButton(tlbImage, "btnFitHeight", QStringLiteral("Fit Height"));
  btnFitWidth = ToolButton(tlbImage, "btnFitWidth", QStringLiteral("Fit Width"));
  btnNormalSize = ToolButton(tlbImage, "btnNormalSize", QStringLiteral("Normal Size"));
  Layout()->addWidget(tlbImage);
  Panel1 = new QScrollArea(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setWidgetResizable(false);
  DBImage = new QLabel;
  DBImage->setObjectName(QStringLiteral("DBImage"));
  DBImage->setScaledContents(true);
  Panel1->setWidget(DBImage);
  Layout()->addWidget(Panel1);
  ConnectGuarded(btnFitHeight, &QToolButton::clicked, this,
                 &TAlterImageDBViewForm::btnFitHeightClick);
  ConnectGuarded(btnFitWidth, &QToolButton::clicked, this,
                 &TAlterImageDBViewForm::btnFitWidthClick);
  ConnectGuarded(btnNormalSize, &QToolButton::clicked, this,
                 &TAlterImageDBViewForm::btnNormalSizeClick);
  // Change callbacks pass report as false, so a value that fails to load just shows no picture.
  FImageLink.OnDataChange = [this] { LoadPicture(false); };
}

TAlterImageDBViewForm::~TAlterImageDBViewForm() {
  FImageLink.OnDataChange = nullptr;
  FImageLink.SetDataSource(nullptr);
}

QImage TAlterImageDBViewForm::DecodePicture(QByteArrayView bytes) {
  if (bytes.isEmpty())
    return QImage();
  // Read in place: the buffer does not copy the value.
  QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the image, such as an EXIF rotation, so the picture is shown
  // upright.
  reader.setAutoTransform(true);
  if (!reader.canRead())
    return QImage();
  return reader.read();
}

void TAlterImageDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  BindControlLink(FImageLink, link);
  LoadPicture(true);
}

void TAlterImageDBViewForm::Detach() {
  FImageLink.SetDataSource(nullptr);
  FPicture = QImage();
  DBImage->clear();
}

void TAlterImageDBViewForm::LoadPicture(bool report) {
  FPicture = QImage();
  TPgField* field = FImageLink.Field();
  if (field && !field->IsNull()) {
    try {
      const QByteArrayView raw = field->RawData();
      // A copy is made only when the field has no raw buffer; it lives to the end of the try
      // block, so bytes stays valid.
      const QByteArray copy = raw.data() ? QByteArray() : field->AsBytes();
      const QByteArrayView bytes = raw.data() ? raw : QByteArrayView(copy);
      const QByteArray key = ValueKey(bytes);
      if (key != FDecodedKey) {
        FDecoded = DecodePicture(bytes);
        FDecodedKey = key;
      }
      FPicture = FDecoded;
    } catch (...) {
      // Whatever fails, the tab shows no picture; when it is chosen, the
      // user learns why (a large object too large to hold).
      FPicture = QImage();
      if (report) {
        DBImage->clear();
        // The label is cleared before rethrowing, so the failed value leaves no old picture on
        // screen; FPicture stays null.
        throw;
      }
    }
  }
  if (FPicture.isNull()) {
    DBImage->clear();
    // Shrinking the label to zero keeps the scroll area from keeping the old picture's extent.
    DBImage->resize(0, 0);
    return;
  }
  DBImage->setPixmap(QPixmap::fromImage(FPicture));
  ShowAt(FPicture.size());
}

void TAlterImageDBViewForm::ShowAt(QSize size) {
  DBImage->resize(size);
}

void TAlterImageDBViewForm::btnFitHeightClick() {
  if (FPicture.isNull())
    return;
  // Small pictures grow to the panel too.
  const int h = Panel1->viewport()->height();
  // The width keeps the aspect ratio: an 800×600 picture in a 300-pixel-high viewport becomes
  // 400×300. A non-null picture has a nonzero height.
  ShowAt(QSize(int(std::lround(double(h) * FPicture.width() / FPicture.height())), h));
}

void TAlterImageDBViewForm::btnFitWidthClick() {
  if (FPicture.isNull())
    return;
  const int w = Panel1->viewport()->width();
  // E.g. an 800×600 picture in a 400-pixel-wide viewport becomes 400×300.
  ShowAt(QSize(w, int(std::lround(double(w) * FPicture.height() / FPicture.width()))));
}

void TAlterImageDBViewForm::btnNormalSizeClick() {
  if (!FPicture.isNull())
    ShowAt(FPicture.size());
}

void TAlterImageDBViewForm::SaveValueToFile() {
  TPgField* field = Field();
  if (!field || field->IsNull())
    return;
  // The stored bytes go out as they are: a picture encoded anew would not be
  // the one in the database, and formats without a writer could not be saved.
  QByteArray format;
  {
    const QByteArrayView raw = field->RawData();
    // Without a raw buffer only the first 4096 bytes are read, enough for the reader to probe the
    // format.
    const QByteArray head = raw.data() ? QByteArray() : field->ReadRange(0, 4096);
    QByteArray data = raw.data() ? QByteArray::fromRawData(raw.data(), raw.size()) : head;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    format = QImageReader::imageFormat(&buffer);
  }
  // The detected format becomes the default suffix, with "jpeg" offered as jpg; an unknown format
  // gives an empty suffix.
  const QString suffix = format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
  const QString file = TMessageService::GetSaveFileName(
      QStringLiteral("Save Picture As"), QString(), PictureOpenFilter(), suffix, this);
  if (file.isEmpty())
    return;
  field->SaveToFile(file);
  ShowSaved(file);
}

void TAlterImageDBViewForm::LoadValueFromFile() {
  TPgField* field = Field();
  if (!field)
    return;
  const QString file = TMessageService::GetOpenFileName(QStringLiteral("Open Picture"), QString(),
                                                        PictureOpenFilter(), this);
  if (file.isEmpty())
    return;
  // The file is loaded only when the link enters edit mode; otherwise nothing happens and no
  // message is shown.
  if (FDataLink->Edit())
    field->LoadFromFile(file);
}

#include "UX64BlobDBViewFormSelector.h"

#include <QBuffer>
#include <QImageReader>

#include "UAlterBlobHexDBViewForm.h"
#include "UAlterImageDBViewForm.h"
#include "UBlobTypeUtil.h"
#include "UContentType.h"
#include "UExtDBViewForm.h"
#include "UHtmlDBViewForm.h"
#include "UJsonDBViewForm.h"
#include "UMemoDBViewForm.h"
#include "UPdfDBViewForm.h"
#include "UPgDataLink.h"
#include "UPgField.h"
#include "UPgLargeObjectCells.h"
#include "USimpleRichDBViewForm.h"
#include "UTarnwickSettings.h"
#include "UXmlDBViewForm.h"

namespace {

// How much of a large object the choice of its tab reads.
constexpr qint64 HeadSize = qint64(64) << 10;

// Whether a large object is a picture, from its head only: a head that is
// the whole object must decode, as a value in memory must; a longer object
// must be in a format the image readers know and state a valid size.
bool IsPictureHead(const TPgField* field) {
  const QByteArray head = field->ReadRange(0, HeadSize);
  if (head.size() < HeadSize)
    return !TAlterImageDBViewForm::DecodePicture(head).isNull();
  QByteArray data = head;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.canRead() && reader.size().isValid();
}

} // namespace

int TX64BlobDBViewFormSelector::DefaultPageIndex() const {
  return IndexOfViewer<TAlterBlobHexDBViewForm>();
}

void TX64BlobDBViewFormSelector::CreateViewers() {
  AddViewer<TMemoDBViewForm>(0);
  AddViewer<TSimpleRichDBViewForm>(1);
  AddViewer<TXmlDBViewForm>(2);
  AddViewer<THtmlDBViewForm>(3);
  AddViewer<TJsonDBViewForm>(8);
  AddViewer<TAlterImageDBViewForm>(4);
  AddViewer<TPdfDBViewForm>(7);
  AddViewer<TAlterBlobHexDBViewForm>(5);
  AddViewer<TExtDBViewForm>(6);
  SetActivePage(0);
}

int TX64BlobDBViewFormSelector::ContentPageIndex(const TPgField* field, bool bytes) const {
  if (!TTarnwickSettings::TabFromContent)
    return -1;
  const QByteArray head = ValueHeadBytes(field, int(TContentType::HeadSize));
  const TContentType type = TContentType::Detect(head, field->DataSize() > head.size());
  // A text column holds no PDF: its bytes would not survive as text.
  if (bytes && type.Name == QLatin1String("application/pdf"))
    return IndexOfViewer<TPdfDBViewForm>();
  if (type.Name == QLatin1String("application/json"))
    return IndexOfViewer<TJsonDBViewForm>();
  if (type.Name == QLatin1String("text/html") ||
      type.Inherits(QStringLiteral("application/xhtml+xml")))
    return IndexOfViewer<THtmlDBViewForm>();
  if (type.Inherits(QStringLiteral("application/xml")))
    return IndexOfViewer<TXmlDBViewForm>();
  return -1;
}

int TX64BlobDBViewFormSelector::ChoosePageIndex() {
  TPgField* field = FDataLink ? FDataLink->Field() : nullptr;
  if (!field || field->IsNull())
    return DefaultPageIndex();
  const auto textOrRich = [&] {
    return IsRtfValue(field) ? IndexOfViewer<TSimpleRichDBViewForm>()
                             : IndexOfViewer<TMemoDBViewForm>();
  };
  switch (field->DataType()) {
  // Every text column of a Unicode connection is a wide memo: it is text
  // like any memo, not bytes.
  case ftMemo:
  case ftWideMemo:
  case ftOraClob:
    if (const int page = ContentPageIndex(field, false); page >= 0)
      return page;
    return textOrRich();
  case ftFmtMemo:
    return IndexOfViewer<TSimpleRichDBViewForm>();
  case ftGraphic:
    return IndexOfViewer<TAlterImageDBViewForm>();
  case ftBlob:
  case ftOraBlob: {
    bool picture = false;
    if (field->IsLargeObject()) {
      // Only the Hex tab shows an object too large to hold.
      if (field->DataSize() > TPgLargeObjectCells::MaxWholeBytes)
        return DefaultPageIndex();
      picture = IsPictureHead(field);
    } else if (auto* image = ViewerOfClass<TAlterImageDBViewForm>()) {
      image->Attach(FDataLink);
      picture = image->PictureLoaded();
      image->Detach();
    }
    if (picture)
      return IndexOfViewer<TAlterImageDBViewForm>();
    if (const int page = ContentPageIndex(field, true); page >= 0)
      return page;
    return IsRtfValue(field) ? IndexOfViewer<TSimpleRichDBViewForm>() : DefaultPageIndex();
  }
  default:
    return DefaultPageIndex();
  }
}

void TX64BlobDBViewFormSelector::SelectViewer() {
  const int index = ChoosePageIndex();
  if (index >= 0)
    SetActivePage(index);
}

void TX64BlobDBViewFormSelector::LeavePage(int index) {
  if (TDBViewForm* viewer = Viewer(index)) {
    viewer->PostEdits();
    viewer->Detach();
  }
}

/*
 * Shows one grid cell's value in a read-only dialog as a size line followed by a hex dump of its
 * first bytes. Execute reads the field through the data link and builds the dialog around it.
 * DescribeValue turns the null flag, the full size and the head bytes into the text, so the dialog
 * never formats more than the head.
 */
#include "UGridFieldEditor.h"
#include "UCaption.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UPgDataSource.h"
#include "UPgField.h"

QString TFieldPreviewEditor::DescribeValue(bool isNull, qint64 size, QByteArrayView head) {
  if (isNull)
    return QStringLiteral("NULL (no value)");
  // The size uses the user's locale digit grouping and a singular "byte" only for exactly 1.
  QString text =
      QLocale().toString(size) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
  // A head shorter than the value adds a note with the count of bytes shown; a value that fits
  // whole adds nothing.
  if (head.size() < size)
    text += QStringLiteral(", the first %1 shown").arg(head.size());
  text += u'\n';
  // One dump line per 16 bytes; a 20-byte head gives two lines, the second with 4 bytes and 12
  // blank "   " cells so its character column lines up with the first.
  for (qsizetype offset = 0; offset < head.size(); offset += 16) {
    QString hex, chars;
    for (qsizetype i = offset; i < offset + 16; ++i) {
      if (i < head.size()) {
        const auto b = static_cast<unsigned char>(head[i]);
        hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0'));
        // Only printable ASCII (0x20 to 0x7e) appears as itself; control bytes and bytes from 0x7f
        // up show as a dot.
        chars += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(u'.');
      } else {
        hex += QStringLiteral("   ");
      }
    }
    // The offset is eight hex digits, so the second line starts with 00000010.
    text += QStringLiteral("%1  %2 %3\n").arg(offset, 8, 16, QLatin1Char('0')).arg(hex, chars);
  }
  return text;
}

bool TFieldPreviewEditor::Execute() {
  // Without a data source no dialog opens and the caller gets false.
  if (!FDataLink.DataSource())
    return false;
  TPgField* field = FDataLink.Field();
  QDialog dlg(FOwner);
  dlg.setObjectName(QStringLiteral("FieldPreviewDlg"));
  QString caption = QStringLiteral("Column: ") + FDataLink.FieldName();
  if (FDataLink.ReadOnly())
    caption += QStringLiteral("  (ReadOnly)");
  SetCaption(&dlg, caption);
  auto* layout = new QVBoxLayout(&dlg);
  auto* note = new QLabel(QStringLiteral("The value is shown read-only."), &dlg);
  note->setObjectName(QStringLiteral("lblNote"));
  layout->addWidget(note);
  auto* memo = new QPlainTextEdit(&dlg);
  memo->setObjectName(QStringLiteral("memValue"));
  memo->setReadOnly(true);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QString text;
  if (!field) {
    text = QStringLiteral("No value: the query is closed.");
  } else if (field->IsNull()) {
    text = DescribeValue(true, 0, {});
  } else {
    // The bytes are read in place; only the head is copied into the text.
    const QByteArray bytes = field->RawData().isNull() ? field->AsBytes() : QByteArray();
    const QByteArrayView data = bytes.isNull() ? field->RawData() : QByteArrayView(bytes);
    // The head is the first HeadBytes bytes at most, while the size passed is the whole value's
    // length.
    text = DescribeValue(false, data.size(), data.first(qMin<qsizetype>(data.size(), HeadBytes)));
  }
  memo->setPlainText(text);
  layout->addWidget(memo);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  dlg.resize(688, 426);
  dlg.exec();
  return true;
}

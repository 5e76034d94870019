#include "UImportNames.h"

#include "UDateFormatDetector.h"
#include "UDateFormatParser.h"
#include "UException.h"
#include "UFolderScanner.h"
#include "UPgSession.h"
#include "UStringUtils.h"

TImportNames::TImportNames(TFieldType nameKind, QString nameField, const TPgSession& session)
    : FNameKind(nameKind), FNameField(std::move(nameField)), FSession(session),
      FDateParser(std::make_unique<TDateFormatParser>()) {}

TImportNames::~TImportNames() = default;

bool TImportNames::IsNumericKind(TFieldType kind) {
  switch (kind) {
  case ftSmallint:
  case ftInteger:
  case ftLargeint:
  case ftFloat:
  case ftCurrency:
    return true;
  default:
    return false;
  }
}

bool TImportNames::IsDateKind(TFieldType kind) {
  return kind == ftDate || kind == ftTime || kind == ftDateTime;
}

QString TImportNames::NameValueOf(const QString& fileName, TFieldType nameKind,
                                  bool includeNameExt) {
  const qsizetype firstDot = fileName.indexOf(u'.');
  if (firstDot < 0)
    return fileName;
  // A date may hold dots of its own (2020.01.31.jpg, 31.01.2020.jpg): only
  // an extension goes, or the name would be read as another date; a name
  // without one (2020.01.31) stays whole.
  if (IsDateKind(nameKind)) {
    const qsizetype lastDot = fileName.lastIndexOf(u'.');
    if (includeNameExt || !IsExtension(QStringView(fileName).mid(lastDot + 1)))
      return fileName;
    return fileName.left(lastDot);
  }
  if (IsNumericKind(nameKind) || !includeNameExt)
    return fileName.left(firstDot);
  return fileName;
}

bool TImportNames::IsExtension(QStringView part) {
  bool letter = false;
  for (QChar c : part) {
    if (c.isSpace())
      return false;
    letter = letter || c.isLetter();
  }
  return letter;
}

QString TImportNames::FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0)
    return QString();
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString TImportNames::ParamText(const QString& nameValue, QString& format,
                                QString* compared) const {
  if (compared)
    *compared = nameValue;
  if (IsNumericKind(FNameKind)) {
    const QString digits = QString(nameValue).remove(u'_');
    qint64 number = 0;
    if (!TryStrToInt64(digits, number))
      throw Exception(u'"' + digits + QStringLiteral("\" can not insert to field \"") + FNameField +
                      u'"');
    if (compared)
      *compared = digits;
    return QString::number(number);
  }
  if (IsDateKind(FNameKind)) {
    QString f = format;
    if (f.isEmpty()) {
      f = FDateParser->DetectFormat(nameValue);
      // A name of no known layout fails alone; the next file may set it.
      if (f != QLatin1String(CannotDetectFormat))
        format = f;
    }
    return FDateParser->ParseDateTime(nameValue, f).ToSqlText();
  }
  return nameValue;
}

QString TImportNames::FileNameOf(const TScannedFile& file) const {
  // The scan has checked the bytes already: the shown name is the name.
  if (file.PathIsText && FSession.IsUtf8())
    return file.Path.mid(file.Path.lastIndexOf(u'/') + 1);
  const qsizetype slash = file.NativePath.lastIndexOf('/');
  return StorableText(file.NativePath.mid(slash + 1),
                      file.Path.mid(file.Path.lastIndexOf(u'/') + 1), "file name");
}

QString TImportNames::FolderValueOf(const TScannedFile& file) const {
  if (FRoot.isEmpty())
    return FolderOf(StorableText(file.NativePath, file.Path, "path"));
  if (!file.NativePath.startsWith(FRoot))
    throw Exception(
        QStringLiteral("\"%1\" is not below the folder the import reads.").arg(file.Path));
  // Only the folders below the root are stored: a root that is no valid
  // text does not keep its files out.
  const QByteArray below = file.NativePath.mid(FRoot.size());
  const qsizetype slash = below.lastIndexOf('/');
  if (slash < 0)
    return QStringLiteral("");
  const QByteArray folder = below.left(slash);
  return StorableText(folder, TFolderScanner::ShownName(folder), "folder");
}

QString TImportNames::StorableText(const QByteArray& native, const QString& shown,
                                   const char* what) const {
  bool valid = false;
  const QString text = TFolderScanner::ShownName(native, &valid);
  const TPgSession& session = FSession;
  if (valid && session.IsUtf8())
    return text;
  // Another client encoding may lack characters of the name.
  const QByteArray encoded = session.EncodeText(text);
  if (valid && session.DecodeText(encoded.constData(), encoded.size()) == text)
    return text;
  throw Exception(QStringLiteral("The %1 \"%2\" cannot be stored as text (it is no valid text in "
                                 "the client encoding %3); the file was not imported.")
                      .arg(QLatin1String(what), shown, session.ClientEncoding));
}

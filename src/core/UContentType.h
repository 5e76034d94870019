#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Names a value's type from its first bytes, the same way wherever the
// program needs it (export file names, the import's content-type column,
// the grid's cells, the field editor's first tab). Only the head is ever
// looked at, so callers read no more than HeadSize bytes of a value.
class TContentType {
public:
  // The bytes the detection looks at; a longer head is cut to this.
  static constexpr qsizetype HeadSize = 4096;
  static const char* const Unknown; // "application/octet-stream"

  // "application/pdf"; Unknown for content the MIME database does not know
  // (and for an empty value).
  QString Name;
  // The usual extension without its dot ("pdf"); empty when the type has
  // none or is unknown.
  QString Suffix;
  // What a user calls it: "PDF document", "Binary data" for unknown bytes.
  QString Comment;

  bool IsUnknown() const { return Name == QLatin1String(Unknown); }
  // Whether the type is, or is a kind of, the named one ("application/xml"
  // for an SVG picture).
  bool Inherits(const QString& name) const;

  // The type of the value whose first bytes are head. truncated says that
  // the value goes on after them (a cut JSON text is still JSON).
  static TContentType Detect(QByteArrayView head, bool truncated = false);
  // "PDF document, 1.2 MiB": the kind and the size of a value.
  static QString Describe(QByteArrayView head, qint64 size);
  // Whether the text is a JSON object or array, or its beginning when
  // truncated.
  static bool LooksLikeJson(QByteArrayView text, bool truncated);
};

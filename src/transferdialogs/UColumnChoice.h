#pragma once

#include <QString>
#include <QStringList>

class TFieldTypesInfo;

// Which columns the transfer dialogs offer for each role, and which one they
// choose first: a column is offered where its values fit.
class TColumnChoice {
public:
  // Columns that can hold or give a file's name: character and text
  // columns, numbers and dates. Not binary, large-object, Boolean or
  // structured (json, xml) columns.
  static QStringList NameFields(const TFieldTypesInfo& info);
  // Columns that can hold a folder's path: character and text columns.
  static QStringList TextFields(const TFieldTypesInfo& info);
  // The large-object column chosen first: the first binary one (bytea, a
  // large-object reference), else the first text one; empty without any.
  static QString DefaultLobField(const TFieldTypesInfo& info);
  // The name column chosen first: the first character or text column that
  // is not the large-object column, else the first of the names.
  static QString DefaultNameField(const TFieldTypesInfo& info, const QString& lobField);
};

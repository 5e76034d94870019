#pragma once

#include <QByteArray>
#include <QString>

class TStringList;

// Keeps a report that has nowhere to go: a new folder in the data folder
// with one file per field (the screenshot field's file holds the picture
// itself), so the user can look at it and pass it on.
class TReportFolderWriter {
public:
  // Returns the folder written; throws when it cannot be written.
  static QString Write(const TStringList& fields, const QByteArray& screenshot);
  static QString ReportsFolder();
};

#pragma once

#include <QString>

class TStringList;

// Keeps a report that has nowhere to go: a new folder in the data folder
// with one file per field (the screenshot as the picture itself), so the
// user can look at it and pass it on.
class TReportFolderWriter {
public:
  // Returns the folder written; throws when it cannot be written.
  static QString Write(const TStringList& fields);
  static QString ReportsFolder();
};

#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "ULogAppender.h"

// Writes one line "[yyyy-MM-dd hh:mm:ss:zzz] text" + CR LF to the file, in
// UTF-8, under one process-wide lock; nothing for an empty file name. Throws
// Exception when the file cannot be written.
void AppendLineToFile(const QString& fileName, const QString& text);
// Opens a log file for appending; one that does not exist yet is made
// readable by its owner only, as logs may name what a run touched and say
// why a logon failed. An existing file keeps the mode it has.
bool OpenLogFile(QFile& file);

class TFileLogAppender : public TLogAppender {
public:
  explicit TFileLogAppender(const QString& fileName = QString()) : FileName(fileName) {}
  static std::unique_ptr<TFileLogAppender> Create(const QString& fileName) {
    return std::make_unique<TFileLogAppender>(fileName);
  }
  QString FileName;
  void Append(const QString& line) override;
};

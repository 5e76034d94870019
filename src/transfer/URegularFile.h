#pragma once

#include <QByteArray>
#include <QString>

// A file opened for reading only when it is a regular file. A FIFO blocks a
// reader until a writer comes, a device like /dev/zero never ends, so the
// kind is checked on the open descriptor (after any link was followed),
// and the open itself never waits.
class TRegularFile {
public:
  // Throws "Cannot open file ..." or the reason it is no regular file;
  // shownPath names the file in messages.
  TRegularFile(const QByteArray& nativePath, const QString& shownPath);
  ~TRegularFile();
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  qint64 Size() const { return FSize; }
  // The whole file, which must still have the size it had when opened.
  QByteArray ReadAll();
  // Reads up to length bytes from where the last read ended; 0 at the end.
  qint64 Read(char* data, qint64 length);
  // Reads from the start again.
  void Rewind();
  // Up to length bytes from the file's start, wherever the reads are.
  QByteArray Head(qint64 length);
  // Throws when the file did not end after Size bytes were read.
  void CheckWholeRead(qint64 done);

private:
  int FFd = -1;
  qint64 FSize = 0;
  QString FShownPath;
};

#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// The SHA256SUMS file of an export folder, in the format "sha256sum -c"
// reads (run in the folder: paths are relative to it). Lines go to a hidden
// temporary file as files are written, so memory does not grow with the
// rows; Commit gives it its name, replacing an earlier list.
class TChecksumFile {
public:
  static const char* const FileName; // "SHA256SUMS"

  TChecksumFile();
  ~TChecksumFile();
  TChecksumFile(const TChecksumFile&) = delete;
  TChecksumFile& operator=(const TChecksumFile&) = delete;

  // Starts the list of the folder; throws when it cannot be written there.
  void Begin(const QString& folder);
  bool Active() const { return FFd >= 0; }
  // The file at the relative path (bytes as the file system has them) holds
  // bytes of that hash. replaced: the file was written before in this run,
  // so its earlier line goes.
  void Add(const QByteArray& relativePath, const QByteArray& hash, bool replaced = false);
  // Writes SHA256SUMS; throws with the reason when it cannot.
  void Commit();
  // Drops the list; never throws.
  void Abandon() noexcept;

  // One line: "<hex>  <path>\n", or, as sha256sum writes them, with a
  // leading backslash and the path's backslashes, CRs and LFs escaped.
  static QByteArray Line(const QByteArray& relativePath, const QByteArray& hash);
  // The path of a line, unescaped (for reading a list back).
  static QByteArray PathOfLine(const QByteArray& line);

private:
  void Write(const QByteArray& bytes);
  void DropReplacedLines();

  QByteArray FFolder;
  QByteArray FTemp;
  int FFd = -1;
  QSet<QByteArray> FReplaced;
};

#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>

class TExportFiles;

// The SHA256SUMS file of an export folder, in the format "sha256sum -c"
// reads (run in the folder: paths are relative to it). Lines go to an
// unnamed temporary file as files are written, so memory does not grow
// with the rows and a killed run leaves nothing; Commit writes the list into
// the folder as the export writes its files.
class TChecksumFile {
public:
  static const char* const FileName; // "SHA256SUMS"

  TChecksumFile();
  ~TChecksumFile();
  TChecksumFile(const TChecksumFile&) = delete;
  TChecksumFile& operator=(const TChecksumFile&) = delete;

  // Starts a list; throws when no temporary file can be made.
  void Begin();
  bool Active() const { return FFd >= 0; }
  // The file at the relative path (bytes as the file system has them) holds
  // bytes of that hash. replaced: the file was written before in this run,
  // so its earlier line goes.
  void Add(const QByteArray& relativePath, const QByteArray& hash, bool replaced = false);
  // Writes SHA256SUMS into the run's folder through files, the run's own
  // (replacing an earlier list). Throws with the reason when it cannot.
  // The list ends.
  void Commit(TExportFiles& files);
  // Drops the list; never throws.
  void Abandon() noexcept;

  // One line: "<hex>  <path>\n", or, as sha256sum writes them, with a
  // leading backslash and the path's backslashes, CRs and LFs escaped.
  static QByteArray Line(const QByteArray& relativePath, const QByteArray& hash);
  // The path of a line, unescaped.
  static QByteArray PathOfLine(const QByteArray& line);

private:
  // A file of no name in the temporary folder, for reading and writing.
  static int OpenUnnamed();
  void Write(int fd, const QByteArray& bytes);
  // The lines, without the earlier lines of files written again.
  void DropReplacedLines();
  // Calls line for each line of the list.
  void ForEachLine(const std::function<void(const QByteArray&)>& line);

  int FFd = -1;
  QSet<QByteArray> FReplaced;
};

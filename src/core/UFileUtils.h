#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// Creates or overwrites the file with the text and a CR LF, in UTF-8; does
// nothing for an empty file name. Throws Exception on failure.
void WriteTextFile(const QString& fileName, const QString& text);
// As WriteTextFile; returns "" on success and the failure's message otherwise.
QString TryWriteTextFile(const QString& fileName, const QString& text);
// The file's lines, each followed by CR LF; UTF-8 unless a byte-order mark
// says UTF-16 or UTF-8. Throws Exception when the file cannot be read.
QString ReadTextFile(const QString& fileName);
// The file's whole text as it is, line breaks included; decoded and failing
// as ReadTextFile.
QString LoadTextFile(const QString& fileName);
// Size in bytes; -1 when the file cannot be opened.
qint64 GetFileSize(const QString& fileName);
QString StripLeadingDot(const QString& extension);
// Creates every missing folder along the path; errors are ignored.
void CreateFolderPath(const QString& path);
// Decodes text with a byte-order mark (UTF-8, UTF-16 LE/BE), UTF-8 otherwise.
QString DecodeText(const QByteArray& bytes);
// Writes all of the bytes to the stream; throws "Cannot write the value"
// with the stream's reason when it takes no more.
void WriteAllBytes(QIODevice* stream, const char* data, qint64 size);

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "UFieldType.h"

class QIODevice;
class TPgSession;
class TPgValue;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput };

// One named parameter of a query (":name" in the SQL text, "$n" on the wire).
// Text values go as text with no declared type, so the server takes the type
// the statement needs (a date text into a date column, a number into a
// numeric one); bytes and files go in binary format, never as escaped text.
class TPgParam {
public:
  explicit TPgParam(QString name) : FName(std::move(name)) {}

  const QString& Name() const { return FName; }
  bool IsNull() const { return FNull; }
  bool IsBinary() const { return FBinary; }
  // Set by SetAsEncodedText: AsBytes holds the text as it is sent.
  bool IsEncodedText() const { return FEncodedText; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType kind) { FDataType = kind; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType type) { FParamType = type; }

  void Clear();
  void SetAsString(const QString& value);
  void SetAsInteger(qint64 value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDate(const QDate& value);
  // Sent as "yyyy-MM-dd hh:mm:ss.zzz"; an invalid date-time is NULL.
  void SetAsDateTime(const QDateTime& value);
  // Binary value; blobType says what it is meant for (ftBlob, ftMemo ...).
  void SetAsBytes(const QByteArray& value, TFieldType blobType = ftBlob);
  // Text already in the client encoding, sent as it is in text format (the
  // server reads it as the column's type). Text in that format ends at the
  // first NUL byte, so bytes holding one are refused.
  void SetAsEncodedText(const QByteArray& text);
  // The file's bytes unchanged, as a binary value.
  void LoadFromFile(const QString& path, TFieldType blobType = ftBlob);
  void LoadFromStream(QIODevice* stream, TFieldType blobType = ftBlob);
  // QString, QByteArray (binary), numbers, bool, QDate, QDateTime; null clears.
  void SetValue(const QVariant& value);

  QString AsString() const { return FText; }
  const QByteArray& AsBytes() const { return FBytes; }

private:
  QString FName;
  QString FText;
  QByteArray FBytes;
  bool FNull = true;
  bool FBinary = false;
  bool FEncodedText = false;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptInput;
};

// The parameters of one statement, found by name without regard to case.
class TPgParams {
public:
  int Count() const { return int(FItems.size()); }
  TPgParam& operator[](int i) { return *FItems[i]; }
  const TPgParam& operator[](int i) const { return *FItems[i]; }
  TPgParam* FindParam(const QString& name) const;
  // Throws "Parameter 'name' not found".
  TPgParam& ParamByName(const QString& name) const;
  // Makes the list match these names, keeping the values of names kept.
  void Rebuild(const QStringList& names);

private:
  std::vector<std::unique_ptr<TPgParam>> FItems;
};

// The arrays libpq takes for bind parameters. Values are held (implicitly
// shared, so a big file is not copied) or viewed, and must outlive the call.
class TPgBindings {
public:
  void AddNull(quint32 oid = 0);
  void AddText(const QByteArray& text, quint32 oid = 0);
  void AddBinary(const QByteArray& data, quint32 oid = 0);
  void AddParam(const TPgParam& param, const TPgSession& session);
  void AddParams(const TPgParams& params, const TPgSession& session);
  // A value read from a result, sent back as it came (its own format) and
  // declared as the column's type.
  void AddValue(const TPgValue& value, quint32 typeOid);

  int Count() const { return int(FItems.size()); }
  // The length of the Bind message that carries these values to the
  // statement of that name (the unnamed one when empty).
  qint64 BindMessageLength(const QByteArray& statementName = QByteArray()) const;
  // Throws, before anything is sent, when the values would not fit into one
  // message the server accepts (it would drop the connection instead).
  void CheckMessageSize(const QByteArray& statementName = QByteArray()) const;
  // The largest Bind message the server takes: its allocation limit less one.
  static constexpr qint64 MaxMessageLength = 0x3ffffffe;
  const unsigned int* Types();
  const char* const* Values();
  const int* Lengths();
  const int* Formats();

private:
  struct TItem {
    QByteArray Held;
    const char* Data = nullptr;
    qint64 Length = 0;
    int Format = 0;
    quint32 Oid = 0;
  };
  void Build();
  std::vector<TItem> FItems;
  std::vector<unsigned int> FTypes;
  std::vector<const char*> FValues;
  std::vector<int> FLengths;
  std::vector<int> FFormats;
  bool FBuilt = false;
};

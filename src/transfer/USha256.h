#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

struct evp_md_ctx_st;

// SHA-256 through OpenSSL, which uses the processor's SHA instructions:
// several times the speed of QCryptographicHash, so hashing a folder keeps
// up with reading it.
class TSha256 {
public:
  static constexpr int Size = 32;

  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;

  void Add(const char* data, qint64 size);
  void Add(QByteArrayView data) { Add(data.data(), data.size()); }
  // The hash of what was added since the last result (32 bytes); starts
  // afresh.
  QByteArray Result();

  static QByteArray Of(QByteArrayView data);
  // The hash of nothing.
  static const QByteArray& Empty();

private:
  void Begin();

  evp_md_ctx_st* FContext;
};

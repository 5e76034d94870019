/*
 * Computes MD5 digests by handing the bytes to Qt's hash class.
 */
#include "MD5Unit.h"

#include <QCryptographicHash>

QByteArray MD5Digest(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

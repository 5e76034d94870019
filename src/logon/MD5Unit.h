#pragma once

#include <QByteArray>

// MD5 digest (RFC 1321) of the bytes.
QByteArray MD5Digest(const QByteArray& data);

#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// DES block cipher (FIPS 46-3) in ECB mode.
class TDES {
public:
  explicit TDES(const QByteArray& key8);
  std::uint64_t EncryptBlock(std::uint64_t block) const { return Crypt(block, false); }
  std::uint64_t DecryptBlock(std::uint64_t block) const { return Crypt(block, true); }
  // Every complete 8-byte block, each on its own; a trailing partial block is
  // dropped.
  QByteArray EncryptECB(const QByteArray& data) const;
  QByteArray DecryptECB(const QByteArray& data) const;

private:
  std::uint64_t Crypt(std::uint64_t block, bool decrypt) const;
  std::array<std::uint64_t, 16> FRoundKeys{};
};

#include <gtest/gtest.h>

#include "DESUnit.h"
#include "TestEnv.h"
#include "UCryptUtil.h"
#include "UException.h"
#include "UMyIniFile.h"

TEST(Cipher, DesKnownAnswers) {
  // Published DES test vectors (key, plaintext, ciphertext).
  struct {
    quint64 key, plain, cipher;
  } cases[] = {
      {0x133457799BBCDFF1ull, 0x0123456789ABCDEFull, 0x85E813540F0AB405ull},
      {0x0E329232EA6D0D73ull, 0x8787878787878787ull, 0x0000000000000000ull},
      {0x0000000000000000ull, 0x0000000000000000ull, 0x8CA64DE9C1B123A7ull},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x7359B2163E4EDC58ull},
      {0x3000000000000000ull, 0x1000000000000001ull, 0x958E6E627A05557Bull},
      {0x0123456789ABCDEFull, 0x4E6F772069732074ull, 0x3FA40E8A984D4815ull},
  };
  for (auto& c : cases) {
    QByteArray key;
    for (int i = 7; i >= 0; --i)
      key.append(static_cast<char>((c.key >> (8 * i)) & 0xFF));
    TDES des(key);
    EXPECT_EQ(des.EncryptBlock(c.plain), c.cipher) << std::hex << c.key;
    EXPECT_EQ(des.DecryptBlock(c.cipher), c.plain) << std::hex << c.key;
  }
}

TEST(Cipher, StoredFormatOfExistingPasswords) {
  EXPECT_EQ(PasswordKeyText("59083"), "360BFE64D6AC885658FD53E70B1D9D58");
  struct {
    const char* plain;
    const char* stored;
  } cases[] = {{"secret", "1C2626570A94932B"},
               {"12345678", "B02DD624D34EBE27"},
               {"123456789", "B02DD624D34EBE27220620C84CA50AE7"},
               {"pass word  ", "C42A5DD609315C9216B3505FF529D41F"},
               {"", ""}};
  for (auto& c : cases) {
    EXPECT_EQ(EncryptPassword(c.plain), c.stored) << c.plain;
    EXPECT_EQ(DecryptPassword(c.stored), c.plain) << c.stored;
    EXPECT_EQ(DecryptPassword(QString(c.stored).toLower()), c.plain) << "lower-case hex";
  }
  // A trailing odd digit is ignored, and so is a trailing partial block.
  EXPECT_EQ(DecryptPassword("1C2626570A94932B0"), "secret");
  EXPECT_EQ(DecryptPassword("1C2626570A94932B0A0B"), "secret");
  EXPECT_EQ(EncryptPassword(QString::fromLatin1("caf\xE9")).size(), 16) << "Latin-1 characters fit";
  EXPECT_EQ(DecryptPassword(EncryptPassword(QString::fromLatin1("caf\xE9"))),
            QString::fromLatin1("caf\xE9"));
}

TEST(Cipher, Errors) {
  try {
    EncryptPassword(QString("abc") + QChar(0));
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error: the last char is NULL char.");
  }
  try {
    DecryptPassword("1C26ZZ");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error: not a Hex String");
  }
  try {
    EncryptPassword(QString::fromUtf8("pa\xE2\x82\xACss"));
    FAIL() << "a character above U+00FF must be refused";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("cannot be saved")) << qPrintable(e.Message());
  }
}

TEST(Cipher, PassphraseComesFromTheSettingsFile) {
  TMyIniFile ini(TTestEnv::Home() + "/data/Sorvanto/config.ini");
  ini.WriteString("Security", "PasswordPassphrase", "other");
  QString stored = EncryptPassword("secret");
  EXPECT_NE(stored, "1C2626570A94932B");
  EXPECT_EQ(DecryptPassword(stored), "secret");
  EXPECT_NE(DecryptPassword(stored, "59083"), "secret");
}

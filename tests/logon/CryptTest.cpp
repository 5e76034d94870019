/*
 * Checks the password ciphers used for saved logons: DES against published vectors, the DES-based
 * stored form with its passphrase from config.ini, and the key-file form. In the key-file form the
 * key is a file under the user's configuration folder, made on first need and refused when others
 * can read it. Other tests cover how concurrent callers share one key and how the settings pick
 * the format for new passwords.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>

#include "DESUnit.h"
#include "TestEnv.h"
#include "UCryptUtil.h"
#include "UException.h"
#include "UMyIniFile.h"
#include "UPasswordKey.h"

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
    // The key's bytes go in most significant first.
    for (int i = 7; i >= 0; --i)
      key.append(static_cast<char>((c.key >> (8 * i)) & 0xFF));
    TDES des(key);
    // Each vector is checked in both directions.
    EXPECT_EQ(des.EncryptBlock(c.plain), c.cipher) << std::hex << c.key;
    EXPECT_EQ(des.DecryptBlock(c.cipher), c.plain) << std::hex << c.key;
  }
}

TEST(Cipher, StoredFormatOfExistingPasswords) {
  // The key text derived from this passphrase is pinned, so a change to the derivation shows here.
  EXPECT_EQ(PasswordKeyText("59083"), "3695BFC7CFD5C9B2D5B999A74883C906");
  // The hex length follows 8-byte blocks: six characters fill one block, 16 digits; eight still
  // fill one; nine need two, 32 digits. The nine-character text starts with the same 16 digits as
  // the eight-character one, so each block is enciphered on its own.
  struct {
    const char* plain;
    const char* stored;
  } cases[] = {{"secret", "1C60FFF7FD537A70"},
               {"12345678", "B02DD624D34EBE27"},
               {"123456789", "B02DD624D34EBE27220620C84CA50AE7"},
               {"pass word  ", "C42A5DD609315C9216B3505FF529D41F"},
               {"", ""}};
  for (auto& c : cases) {
    EXPECT_EQ(EncryptPasswordDes(c.plain), c.stored) << c.plain;
    EXPECT_EQ(DecryptPasswordDes(c.stored), c.plain) << c.stored;
    // Reading accepts lower-case hex too.
    EXPECT_EQ(DecryptPasswordDes(QString(c.stored).toLower()), c.plain) << "lower-case hex";
    EXPECT_EQ(DecryptPassword(c.stored, pfDes), c.plain) << "PasswordEncrypted=1";
  }
  // A trailing odd digit is ignored, and so is a trailing partial block.
  EXPECT_EQ(DecryptPasswordDes("1C2C2A70C08FD02F9"), "secret");
  // "0A0B" adds two bytes, a quarter of a block, and they are dropped.
  EXPECT_EQ(DecryptPasswordDes("1C34564532EF7B9E20AF"), "secret");
  // Each Latin-1 character is one byte, so four of them fill one block.
  EXPECT_EQ(EncryptPasswordDes(QString::fromLatin1("caf\xE9")).size(), 16)
      << "Latin-1 characters fit";
  EXPECT_EQ(DecryptPasswordDes(EncryptPasswordDes(QString::fromLatin1("caf\xE9"))),
            QString::fromLatin1("caf\xE9"));
}

TEST(Cipher, Errors) {
  try {
    // A NUL as the last character is refused.
    EncryptPasswordDes(QString("abc") + QChar(0));
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error: the last char is NULL char.");
  }
  try {
    DecryptPasswordDes("1C26ZZ");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error: not a Hex String");
  }
  try {
    // The euro sign is above U+00FF, so it has no one-byte form here.
    EncryptPasswordDes(QString::fromUtf8("pa\xE2\x82\xACss"));
    FAIL() << "a character above U+00FF must be refused";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("cannot be saved")) << qPrintable(e.Message());
  }
}

TEST(Cipher, PassphraseComesFromTheSettingsFile) {
  TMyIniFile ini(TTestEnv::Home() + "/data/Sorvanto/config.ini");
  // The passphrase is read from the settings file at each call, so the same password now gives
  // another text.
  ini.WriteString("Security", "PasswordPassphrase", "other");
  QString stored = EncryptPasswordDes("secret");
  EXPECT_NE(stored, "1C60FFF7FD537A70");
  EXPECT_EQ(DecryptPasswordDes(stored), "secret");
  // A passphrase given explicitly overrides the settings file, and this one does not read the text
  // back.
  EXPECT_NE(DecryptPasswordDes(stored, "59083"), "secret");
}

namespace {

// Returns the message of the Exception that work threw, or "(no exception)". An expected error can
// then be compared in one expression, and a missing one shows as a mismatch.
QString Message(const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

// Read and write for the owner only, as a permission mask.
const auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

TEST(Cipher, NewPasswordsNeedTheUsersKeyFile) {
  const QString keyFile = TPasswordKey::FileName();
  // The key file lives under XDG_CONFIG_HOME.
  EXPECT_EQ(keyFile, qEnvironmentVariable("XDG_CONFIG_HOME") + "/Sorvanto/password.key");
  ASSERT_FALSE(QFile::exists(keyFile));
  // The empty password maps to the empty text both ways, and no key is made.
  EXPECT_EQ(DecryptPassword("", pfKeyFile), "");
  EXPECT_EQ(EncryptPassword("", pfKeyFile), "") << "the empty password stays empty";
  EXPECT_FALSE(QFile::exists(keyFile)) << "no key file without a password to keep";

  const struct {
    const char* what;
    QString plain;
  } cases[] = {
      {"short", "pw"},
      {"blanks at the end", "pass word  "},
      {"beyond Latin-1", QString::fromUtf8("pa\xE2\x82\xACss \xF0\x9F\x94\x91")},
      {"long", QString(1000, u'x')},
      {"ends with U+0000", QString("abc") + QChar(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString stored = EncryptPassword(c.plain, pfKeyFile);
    EXPECT_EQ(stored, stored.toUpper());
    // The stored text is the hex of a 12-byte nonce, the UTF-8 bytes enciphered to the same
    // length, and 16 further bytes: "pw" gives 2 * (12 + 2 + 16) = 60 digits. Unlike the DES form,
    // any character, any length and a trailing NUL fit.
    EXPECT_EQ(stored.size(), 2 * (12 + c.plain.toUtf8().size() + 16));
    EXPECT_NE(EncryptPassword(c.plain, pfKeyFile), stored) << "every text has its own nonce";
    EXPECT_EQ(DecryptPassword(stored, pfKeyFile), c.plain);
    EXPECT_EQ(DecryptPassword(stored.toLower(), pfKeyFile), c.plain);
  }
  // Made on first need, for its owner only, in a folder of the owner's.
  EXPECT_EQ(QFile::permissions(keyFile) & 0x7077, OwnerOnly);
  EXPECT_EQ(QFile::permissions(QFileInfo(keyFile).path()) & 0x7077,
            OwnerOnly | QFileDevice::ExeOwner);
  // No other file, such as a temporary one, is left beside the key.
  EXPECT_EQ(QDir(QFileInfo(keyFile).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"password.key"});
  QFile f(keyFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray key = f.readAll();
  f.close();
  // The file holds 64 hex digits and a line end, which are 32 bytes of key.
  EXPECT_EQ(key.size(), 65);
  EXPECT_EQ(QByteArray::fromHex(key.trimmed()).size(), 32);

  // Without the key, or with another, the stored text tells nothing.
  const QString stored = EncryptPassword("s3cret", pfKeyFile);
  QString changed = stored;
  // Digit 30 lies past the 24 digits of the nonce, among the enciphered bytes of "s3cret", and
  // changing it must make reading fail.
  changed[30] = changed[30] == u'0' ? u'1' : u'0';
  EXPECT_TRUE(Message([&] { DecryptPassword(changed, pfKeyFile); })
                  .startsWith("The saved password cannot be read with the key file \"" + keyFile +
                              "\": it was saved with another key file, or changed since."));
  // Forty digits are 20 bytes, fewer than the nonce plus the 16 further bytes, and they get the
  // same message as altered text.
  EXPECT_EQ(Message([&] { DecryptPassword(stored.left(40), pfKeyFile); }),
            Message([&] { DecryptPassword(changed, pfKeyFile); }));
  EXPECT_EQ(Message([&] { DecryptPassword("ZZ", pfKeyFile); }), "Error: not a Hex String");
  // The key-file text does not decrypt as DES under any passphrase from 59080 to 59083.
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(DecryptPasswordDes(stored, QString::number(59080 + i)), "s3cret");

  ASSERT_TRUE(QFile::remove(keyFile));
  // With the key gone, reading reports it missing and makes no new key.
  EXPECT_TRUE(Message([&] { DecryptPassword(stored, pfKeyFile); })
                  .startsWith("The key file \"" + keyFile +
                              "\" that saved passwords are "
                              "enciphered with is missing."));
  EXPECT_FALSE(QFile::exists(keyFile)) << "reading must not make a new key";
  // Writing makes a new key, and the old text then fails as if it had been saved with another key
  // file.
  EXPECT_NE(EncryptPassword("s3cret", pfKeyFile), "");
  EXPECT_TRUE(
      Message([&] { DecryptPassword(stored, pfKeyFile); }).contains("saved with another key file"))
      << "a new key reads nothing of the old one";

  // A key file others can read, or one that holds no key, is not used.
  const QString now = EncryptPassword("s3cret", pfKeyFile);
  // Mode 644 means read and write for the owner and read for group and others.
  QFile::setPermissions(keyFile, OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  for (const auto& work : std::initializer_list<std::function<void()>>{
           [&] { DecryptPassword(now, pfKeyFile); }, [&] { EncryptPassword("x", pfKeyFile); }})
    EXPECT_EQ(Message(work), "The key file \"" + keyFile +
                                 "\" can be read by other users (mode 644), so it does not "
                                 "protect the saved passwords. Make it readable by its owner "
                                 "only: chmod 600 \"" +
                                 keyFile + "\"");
  // The refusal left the file in place, so restoring the owner-only mode makes it usable again.
  QFile::setPermissions(keyFile, OwnerOnly);
  EXPECT_EQ(DecryptPassword(now, pfKeyFile), "s3cret") << "the key file was kept";
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // A file without 64 hex digits is not taken for a key.
  f.write("not a key\n");
  f.close();
  EXPECT_EQ(Message([&] { DecryptPassword(now, pfKeyFile); }),
            "The key file \"" + keyFile + "\" does not hold a key (64 hexadecimal digits).");

  // An unknown format number is refused, and the message names the number.
  EXPECT_TRUE(Message([&] { DecryptPassword("AB", 3); })
                  .startsWith("The saved password is in a format this version of the program "
                              "does not know (PasswordEncrypted=3)."));
}

TEST(Cipher, ProcessesMakingTheKeyAtOnceShareIt) {
  // Eight threads ask for the key at once while none exists. All of them get the same bytes, and
  // exactly one file remains.
  std::vector<QByteArray> keys(8);
  std::vector<std::thread> threads;
  for (QByteArray& key : keys)
    threads.emplace_back([&key] { key = TPasswordKey::ReadOrCreate(); });
  for (std::thread& t : threads)
    t.join();
  for (const QByteArray& key : keys)
    EXPECT_EQ(key, keys.front());
  EXPECT_EQ(QDir(QFileInfo(TPasswordKey::FileName()).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"password.key"})
      << "no half-made key file is left";
}

TEST(Cipher, NewPasswordsUseTheKeyFileUnlessTheOldFormatIsAskedFor) {
  // By default new passwords use the key file. "1" picks DES, and a value the code does not know,
  // such as "7", falls back to the key file.
  EXPECT_EQ(PasswordSaveFormat(), int(pfKeyFile));
  TMyIniFile ini(TTestEnv::Home() + "/data/Sorvanto/config.ini");
  ini.WriteString("Security", "PasswordFormat", "1");
  EXPECT_EQ(PasswordSaveFormat(), int(pfDes));
  ini.WriteString("Security", "PasswordFormat", "7");
  EXPECT_EQ(PasswordSaveFormat(), int(pfKeyFile));
  // Asking for a format directly ignores the setting: pfDes gives the old text, and pfPlain passes
  // the text through unchanged.
  EXPECT_EQ(EncryptPassword("secret", pfDes), "1C60FFF7FD537A70");
  EXPECT_EQ(DecryptPassword("plain", pfPlain), "plain");
}

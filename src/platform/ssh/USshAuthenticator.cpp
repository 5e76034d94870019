#include "USshAuthenticator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libssh/libssh.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "USshConfig.h"
#include "USshSession.h"

namespace {

// Key files are small; anything far larger is no key.
constexpr qint64 MaxKeyFileSize = 1 << 20;

QString Shown(const QString& fileName) {
  return TSshConfig::DisplayName(fileName);
}

struct TKeyHolder {
  ssh_key Key = nullptr;
  ~TKeyHolder() { ssh_key_free(Key); }
};

// Clears a buffer that held a passphrase.
struct TWipe {
  QByteArray& Data;
  ~TWipe() {
    if (!Data.isEmpty())
      OPENSSL_cleanse(Data.data(), size_t(Data.size()));
  }
};

QByteArray ReadKeyFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Can not read the key file %1: %2")
                        .arg(Shown(fileName), file.errorString()));
  return file.read(MaxKeyFileSize);
}

// The SSH string at pos of an OpenSSH key container; pos moves past it.
bool TakeString(const QByteArray& data, qsizetype& pos, QByteArray& value) {
  if (pos + 4 > data.size())
    return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + pos);
  const quint32 len = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
  pos += 4;
  if (len > quint32(data.size() - pos))
    return false;
  value = data.mid(pos, len);
  pos += len;
  return true;
}

// The parts of an OpenSSH private key file that are never enciphered.
struct TOpenSshKeyHead {
  bool Valid = false;
  QByteArray Cipher;     // "none" when the key has no passphrase
  QByteArray PublicBlob; // the first key's public part
};

TOpenSshKeyHead ReadOpenSshHead(const QByteArray& text) {
  TOpenSshKeyHead head;
  static const QByteArray begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
  static const QByteArray end = "-----END OPENSSH PRIVATE KEY-----";
  const qsizetype from = text.indexOf(begin);
  const qsizetype to = text.indexOf(end);
  if (from < 0 || to < from)
    return head;
  const QByteArray data =
      QByteArray::fromBase64(text.mid(from + begin.size(), to - from - begin.size()).simplified());
  static const QByteArray magic("openssh-key-v1\0", 15);
  if (!data.startsWith(magic))
    return head;
  qsizetype pos = magic.size();
  QByteArray kdf, kdfOptions;
  if (!TakeString(data, pos, head.Cipher) || !TakeString(data, pos, kdf) ||
      !TakeString(data, pos, kdfOptions) || pos + 4 > data.size())
    return head;
  pos += 4; // number of keys
  head.Valid = TakeString(data, pos, head.PublicBlob);
  return head;
}

// The public key without the passphrase: from the file's own head (OpenSSH
// form) or from the ".pub" file beside it; nullptr when neither has it.
ssh_key PublicKeyOf(const QString& fileName) {
  const TOpenSshKeyHead head = ReadOpenSshHead(ReadKeyFile(fileName));
  ssh_key key = nullptr;
  if (head.Valid) {
    qsizetype pos = 0;
    QByteArray type;
    if (TakeString(head.PublicBlob, pos, type) &&
        ssh_pki_import_pubkey_base64(head.PublicBlob.toBase64().constData(),
                                     ssh_key_type_from_name(type.constData()), &key) == SSH_OK)
      return key;
  }
  const QByteArray pub = QFile::encodeName(fileName + QStringLiteral(".pub"));
  if (ssh_pki_import_pubkey_file(pub.constData(), &key) == SSH_OK)
    return key;
  return nullptr;
}

} // namespace

struct TSshAuthenticator::TKey : TKeyHolder {};

TSshAuthKind SshAuthKindFromText(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("password"))
    return TSshAuthKind::Password;
  if (t == QLatin1String("key"))
    return TSshAuthKind::Key;
  if (t == QLatin1String("agent"))
    return TSshAuthKind::Agent;
  if (t == QLatin1String("auto"))
    return TSshAuthKind::Auto;
  throw Exception(QStringLiteral("\"%1\" is no SSH authentication: use password, key, agent or "
                                 "auto.")
                      .arg(text));
}

QString SshAuthKindText(TSshAuthKind kind) {
  switch (kind) {
  case TSshAuthKind::Password:
    return QStringLiteral("password");
  case TSshAuthKind::Key:
    return QStringLiteral("key");
  case TSshAuthKind::Agent:
    return QStringLiteral("agent");
  case TSshAuthKind::Auto:
    break;
  }
  return QStringLiteral("auto");
}

TSshAuthenticator::TSshAuthenticator(TSshSession& session, TSshCredentials& credentials)
    : FSession(session), FCredentials(credentials) {}

QStringList TSshAuthenticator::DefaultKeyFiles() {
  QStringList files;
  for (const char* name :
       {"id_rsa", "id_ecdsa", "id_ecdsa_sk", "id_ed25519", "id_ed25519_sk", "id_dsa"}) {
    const QString file = QDir::homePath() + QStringLiteral("/.ssh/") + QLatin1String(name);
    if (QFileInfo(file).isFile())
      files << file;
  }
  return files;
}

bool TSshAuthenticator::KeyFileIsEncrypted(const QString& fileName) {
  const QByteArray text = ReadKeyFile(fileName);
  const TOpenSshKeyHead head = ReadOpenSshHead(text);
  if (head.Valid)
    return head.Cipher != "none";
  return text.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----") ||
         text.contains("Proc-Type: 4,ENCRYPTED");
}

QString TSshAuthenticator::Refused() const {
  const int methods = FSession.AuthMethods();
  QStringList offered;
  if (methods & SSH_AUTH_METHOD_PUBLICKEY)
    offered << QStringLiteral("publickey");
  if (methods & SSH_AUTH_METHOD_PASSWORD)
    offered << QStringLiteral("password");
  if (methods & SSH_AUTH_METHOD_INTERACTIVE)
    offered << QStringLiteral("keyboard-interactive");
  const QString accepts =
      offered.isEmpty() ? QStringLiteral("no method") : offered.join(QLatin1String(", "));
  if (FTried.isEmpty())
    return QStringLiteral("SSH server %1 refused the logon of user \"%2\": it accepts %3, and no "
                          "ssh-agent, key file or password was there to try.")
        .arg(FSession.Address(), FSession.User(), accepts);
  return QStringLiteral("SSH server %1 refused the logon of user \"%2\" (tried %3; the server "
                        "accepts %4).")
      .arg(FSession.Address(), FSession.User(), FTried.join(QLatin1String(", ")), accepts);
}

void TSshAuthenticator::LogOn() {
  switch (FCredentials.Kind) {
  case TSshAuthKind::Password:
    UsePassword();
    return;
  case TSshAuthKind::Key: {
    QString file = FCredentials.KeyFile;
    for (int i = 0; file.isEmpty() && i < FCredentials.ConfigKeyFiles.size(); ++i)
      if (QFileInfo(FCredentials.ConfigKeyFiles[i]).isFile())
        file = FCredentials.ConfigKeyFiles[i];
    if (file.isEmpty())
      throw Exception(QStringLiteral("Choose the private key file for the SSH logon of user "
                                     "\"%1\" on %2.")
                          .arg(FSession.User(), FSession.Address()));
    if (!TryKeyFile(file, true))
      throw Exception(QStringLiteral("SSH server %1 refused the key %2 for user \"%3\".")
                          .arg(FSession.Address(), Shown(file), FSession.User()));
    return;
  }
  case TSshAuthKind::Agent:
    if (!TryAgent(true))
      throw Exception(QStringLiteral("SSH server %1 accepted none of the keys of ssh-agent for "
                                     "user \"%2\".")
                          .arg(FSession.Address(), FSession.User()));
    return;
  case TSshAuthKind::Auto:
    break;
  }
  if (FSession.AuthenticateNone())
    return;
  const int methods = FSession.AuthMethods();
  if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
    if (TryAgent(false))
      return;
    QStringList files;
    if (!FCredentials.KeyFile.isEmpty())
      files << FCredentials.KeyFile;
    files << FCredentials.ConfigKeyFiles << DefaultKeyFiles();
    QStringList seen;
    for (const QString& file : files) {
      const QString canonical = QFileInfo(file).canonicalFilePath();
      if (canonical.isEmpty() || seen.contains(canonical))
        continue;
      seen << canonical;
      if (TryKeyFile(file, false))
        return;
    }
  }
  if ((methods & SSH_AUTH_METHOD_PASSWORD) && !FCredentials.Password.isEmpty()) {
    UsePassword();
    return;
  }
  throw Exception(Refused());
}

void TSshAuthenticator::UsePassword() {
  FTried << QStringLiteral("password");
  FSession.AuthenticatePassword(FCredentials.Password);
}

bool TSshAuthenticator::TryAgent(bool required) {
  const QString socket = qEnvironmentVariable("SSH_AUTH_SOCK");
  if (socket.isEmpty()) {
    if (required)
      throw Exception(QStringLiteral("No ssh-agent is running for this program (SSH_AUTH_SOCK is "
                                     "not set). Start one, add your key with ssh-add, and start "
                                     "Sorvanto from that session; or choose another kind of SSH "
                                     "authentication."));
    return false;
  }
  FTried << QStringLiteral("ssh-agent");
  const int rc = ssh_userauth_agent(FSession.Handle(), nullptr);
  if (rc == SSH_AUTH_SUCCESS)
    return true;
  if (rc == SSH_AUTH_ERROR) {
    const QString error = FSession.LibraryError();
    if (required || !ssh_is_connected(FSession.Handle()))
      throw Exception(QStringLiteral("SSH logon of user \"%1\" on %2 through ssh-agent (%3) "
                                     "failed: %4")
                          .arg(FSession.User(), FSession.Address(), socket, error));
    FTried.last() += QStringLiteral(" (failed: %1)").arg(error);
  }
  return false;
}

bool TSshAuthenticator::TryKeyFile(const QString& fileName, bool required) {
  FTried << QStringLiteral("key ") + Shown(fileName);
  if (!required) {
    // Ask for no passphrase of a key the server would not take anyway.
    TKeyHolder pub;
    pub.Key = PublicKeyOf(fileName);
    if (pub.Key &&
        ssh_userauth_try_publickey(FSession.Handle(), nullptr, pub.Key) != SSH_AUTH_SUCCESS)
      return false;
  }
  TKey key;
  if (!LoadPrivateKey(fileName, required, key))
    return false;
  const int rc = ssh_userauth_publickey(FSession.Handle(), nullptr, key.Key);
  if (rc == SSH_AUTH_ERROR)
    throw Exception(
        QStringLiteral("SSH logon of user \"%1\" on %2 with the key %3 failed: %4")
            .arg(FSession.User(), FSession.Address(), Shown(fileName), FSession.LibraryError()));
  return rc == SSH_AUTH_SUCCESS;
}

bool TSshAuthenticator::LoadPrivateKey(const QString& fileName, bool required, TKey& key) {
  const QByteArray path = QFile::encodeName(fileName);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (!required) {
      FTried.last() += QStringLiteral(" (missing)");
      return false;
    }
    throw Exception(
        QStringLiteral("The key file %1 does not exist or is no file.").arg(Shown(fileName)));
  }
  // As ssh: a private key that others may read is no longer private.
  if (st.st_uid == ::getuid() && (st.st_mode & 077)) {
    const QString why =
        QStringLiteral("The key file %1 can be read by other users (mode %2), so it is not used. "
                       "Make it private: chmod 600 %1")
            .arg(Shown(fileName), QString::number(st.st_mode & 07777, 8));
    if (required)
      throw Exception(why);
    FTried.last() += QStringLiteral(" (others may read it: skipped)");
    return false;
  }
  auto import = [&](const QByteArray& passphrase) {
    ssh_key_free(key.Key);
    key.Key = nullptr;
    return ssh_pki_import_privkey_file(path.constData(),
                                       passphrase.isEmpty() ? nullptr : passphrase.constData(),
                                       nullptr, nullptr, &key.Key) == SSH_OK;
  };
  if (!KeyFileIsEncrypted(fileName)) {
    if (import(QByteArray()))
      return true;
    throw Exception(QStringLiteral("The key file %1 is no private key that can be read (OpenSSH, "
                                   "PEM or PKCS#8 form).")
                        .arg(Shown(fileName)));
  }
  if (!FCredentials.KeyPassphrase.isEmpty()) {
    QByteArray given = FCredentials.KeyPassphrase.toUtf8();
    TWipe wipe{given};
    if (import(given))
      return true;
    if (!FCredentials.AskPassphrase)
      throw Exception(
          QStringLiteral("The passphrase for the key file %1 is wrong.").arg(Shown(fileName)));
  } else if (!FCredentials.AskPassphrase) {
    if (!required) {
      FTried.last() += QStringLiteral(" (needs its passphrase)");
      return false;
    }
    throw Exception(QStringLiteral("The key file %1 is protected by a passphrase, and none was "
                                   "given: enter it with the logon's SSH settings "
                                   "(SSHKeyPassphrase in a task file).")
                        .arg(Shown(fileName)));
  }
  for (int attempt = 0; attempt < PassphraseAttempts; ++attempt) {
    QString typed;
    const QString prompt = (attempt > 0 || !FCredentials.KeyPassphrase.isEmpty()
                                ? QStringLiteral("The passphrase was wrong. ")
                                : QString()) +
                           QStringLiteral("Passphrase for the key %1:").arg(Shown(fileName));
    if (!FCredentials.AskPassphrase(prompt, typed) || typed.isEmpty())
      throw Exception(QStringLiteral("No passphrase was given for the key file %1, so the SSH "
                                     "logon was not made.")
                          .arg(Shown(fileName)));
    QByteArray bytes = typed.toUtf8();
    TWipe wipe{bytes};
    if (import(bytes)) {
      FCredentials.KeyPassphrase = typed;
      return true;
    }
  }
  throw Exception(
      QStringLiteral("The passphrase for the key file %1 is wrong.").arg(Shown(fileName)));
}

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TSshSession;

// How a session logs on.
enum class TSshAuthKind {
  Password,
  Key,   // a private key file
  Agent, // the keys of the running ssh-agent (SSH_AUTH_SOCK)
  Auto,  // agent, then key files, then password, as ssh does
};

// "password", "key", "agent", "auto" in any letter case; throws for others.
TSshAuthKind SshAuthKindFromText(const QString& text);
QString SshAuthKindText(TSshAuthKind kind);

// What a logon may use. The passphrase typed at a prompt is kept in
// KeyPassphrase, so the next hop and the caller have it.
struct TSshCredentials {
  TSshAuthKind Kind = TSshAuthKind::Password;
  QString Password;
  QString KeyFile; // chosen by the user; the host's IdentityFile otherwise
  QString KeyPassphrase;
  QStringList ConfigKeyFiles; // IdentityFile of the host's ssh configuration
  // Asks for a key's passphrase (prompt names the file); false when the
  // user cancelled. Unset where nobody can answer (command-line runs).
  std::function<bool(const QString& prompt, QString& passphrase)> AskPassphrase;
};

// Logs an SSH session on by the chosen kind of authentication, with
// messages that say what was tried and why it failed. Never shows or logs
// a password, a passphrase or key content.
class TSshAuthenticator {
public:
  TSshAuthenticator(TSshSession& session, TSshCredentials& credentials);
  // Throws when the server did not let the user in.
  void LogOn();

  // ~/.ssh/id_* that exist, in the order ssh tries them.
  static QStringList DefaultKeyFiles();
  // Whether the key file's private part is enciphered by a passphrase
  // (OpenSSH, PEM and PKCS#8 forms). Throws when it cannot be read.
  static bool KeyFileIsEncrypted(const QString& fileName);

  static constexpr int PassphraseAttempts = 3;

private:
  bool TryAgent(bool required);
  bool TryKeyFile(const QString& fileName, bool required);
  void UsePassword();
  // The private key, asking for the passphrase when needed; nullptr when a
  // passphrase is needed and nobody can give it (only when !required).
  struct TKey;
  bool LoadPrivateKey(const QString& fileName, bool required, TKey& key);
  QString Refused() const;

  TSshSession& FSession;
  TSshCredentials& FCredentials;
  QStringList FTried;
};

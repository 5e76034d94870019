/*
 * Drives one libssh client session through its steps, which are called in this order on the same
 * session: the constructor sets every option, then Connect, then CheckHostKey (with AcceptHostKey
 * for a key the user takes), then a logon method. A socket handed in for a relayed connection is
 * tracked with a duplicate handle, so the destructor closes it only if libssh has not already done
 * so. Failures are thrown as the program's Exception, carrying the address and libssh's error
 * text.
 */
#include "USshSession.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "USshKeyInfo.h"

namespace {

// Frees the server key on every exit from CheckHostKey, including the throws.
struct TKeyHolder {
  ssh_key Key = nullptr;
  ~TKeyHolder() { ssh_key_free(Key); }
};

} // namespace

// The host is lowercased before it is used for known_hosts and messages; a port of zero or less
// becomes 22.
TSshSession::TSshSession(const QString& host, int port, const QString& user,
                         const QString& knownHostsFile, int timeoutSeconds, int socketFd)
    : FHost(host.toLower()), FPort(port > 0 ? port : 22), FUser(user),
      FKnownHostsFile(knownHostsFile) {
  FSession = ssh_new();
  if (!FSession) {
    // The socket was handed over, so it is closed on this early failure too.
    if (socketFd >= 0)
      ::close(socketFd);
    throw Exception(QStringLiteral("Can not create an SSH session."));
  }
  if (socketFd >= 0) {
    // libssh closes a socket it was given when connecting fails, but not
    // after a session that worked; a second handle of our own tells at the
    // end whether the given one is still this socket and open.
    FGivenFd = socketFd;
    FOwnFd = ::fcntl(socketFd, F_DUPFD_CLOEXEC, 0);
    // On failure here, CloseSocket closes both handles, or only the given one when duplicating
    // failed.
    if (FOwnFd < 0 || ssh_options_set(FSession, SSH_OPTIONS_FD, &socketFd) < 0) {
      ssh_free(FSession);
      FSession = nullptr;
      CloseSocket();
      throw Exception(QStringLiteral("Can not set up the SSH session for %1.").arg(Address()));
    }
  }
  const QByteArray hostUtf8 = FHost.toUtf8();
  const QByteArray userUtf8 = FUser.toUtf8();
  const QByteArray knownHosts = FKnownHostsFile.toUtf8();
  // libssh reads the port as unsigned int and the timeout as long through these pointers, so the
  // values are copied into variables of exactly those types.
  unsigned int portValue = unsigned(FPort);
  long timeout = timeoutSeconds;
  int yes = 1;
  bool no = false;
  // Only the settings given count: libssh reads no ~/.ssh/config (the
  // caller resolves the parts of it that apply, and a proxy command from it
  // never runs) and no system-wide key list, so the keys the user accepted
  // in this program are the only ones trusted.
  if (ssh_options_set(FSession, SSH_OPTIONS_PROCESS_CONFIG, &no) < 0 ||
      ssh_options_set(FSession, SSH_OPTIONS_HOST, hostUtf8.constData()) < 0 ||
      ssh_options_set(FSession, SSH_OPTIONS_PORT, &portValue) < 0 ||
      (!FUser.isEmpty() && ssh_options_set(FSession, SSH_OPTIONS_USER, userUtf8.constData()) < 0) ||
      ssh_options_set(FSession, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData()) < 0 ||
      ssh_options_set(FSession, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData()) < 0 ||
      ssh_options_set(FSession, SSH_OPTIONS_STRICTHOSTKEYCHECK, &yes) < 0 ||
      ssh_options_set(FSession, SSH_OPTIONS_TIMEOUT, &timeout) < 0 ||
      ssh_options_set(FSession, SSH_OPTIONS_NODELAY, &yes) < 0) {
    // The error text lives in the session, so it is read before ssh_free.
    QString error = LibraryError();
    ssh_free(FSession);
    FSession = nullptr;
    throw Exception(
        QStringLiteral("Can not set up the SSH session for %1: %2").arg(Address(), error));
  }
}

// The socket is closed only after ssh_free, once libssh is done with it.
TSshSession::~TSshSession() {
  Disconnect();
  ssh_free(FSession);
  CloseSocket();
}

void TSshSession::CloseSocket() {
  if (FOwnFd < 0) {
    if (FGivenFd >= 0)
      ::close(FGivenFd);
    FGivenFd = -1;
    return;
  }
  struct stat own {
  }, given{};
  // The given handle is closed only while it still names the same open file as the duplicate; if
  // it was closed, or its number now refers to another file, fstat fails or the device/inode pair
  // differs and it is left alone.
  if (::fstat(FOwnFd, &own) == 0 && ::fstat(FGivenFd, &given) == 0 && own.st_dev == given.st_dev &&
      own.st_ino == given.st_ino)
    ::close(FGivenFd);
  ::close(FOwnFd);
  FOwnFd = FGivenFd = -1;
}

QString TSshSession::Address() const {
  return FHost + u':' + QString::number(FPort);
}

QString TSshSession::LibraryError() const {
  return QString::fromUtf8(ssh_get_error(FSession));
}

void TSshSession::Connect() {
  if (ssh_connect(FSession) != SSH_OK)
    throw Exception(
        QStringLiteral("Can not connect to SSH server %1: %2").arg(Address(), LibraryError()));
}

void TSshSession::Disconnect() {
  if (FSession && ssh_is_connected(FSession))
    ssh_disconnect(FSession);
}

TSshHostKeyCheck TSshSession::CheckHostKey() {
  TSshHostKeyCheck check;
  // Off port 22 the entry is bracketed, e.g. host h on port 2222 gives "[h]:2222".
  check.HostEntry = FPort == 22 ? FHost : QStringLiteral("[%1]:%2").arg(FHost).arg(FPort);
  TKeyHolder key;
  if (ssh_get_server_publickey(FSession, &key.Key) != SSH_OK)
    throw Exception(QStringLiteral("Can not get the host key of SSH server %1: %2")
                        .arg(Address(), LibraryError()));
  check.KeyType = SshKeyTypeName(key.Key);
  check.Fingerprint = SshSha256Fingerprint(key.Key);
  check.Bits = SshKeyBits(key.Key);
  switch (ssh_session_is_known_server(FSession)) {
  case SSH_KNOWN_HOSTS_OK:
    check.State = TSshHostKeyCheck::Known;
    break;
  case SSH_KNOWN_HOSTS_CHANGED:
  case SSH_KNOWN_HOSTS_OTHER:
    // A key of another type stored for the host counts as a change too: a
    // server does not drop the key type it had without its admin knowing.
    check.State = TSshHostKeyCheck::Changed;
    check.StoredFingerprints = StoredFingerprints(check.HostEntry);
    break;
  case SSH_KNOWN_HOSTS_UNKNOWN:
  case SSH_KNOWN_HOSTS_NOT_FOUND:
    check.State = TSshHostKeyCheck::Unknown;
    break;
  // Any other result is thrown, not treated as unknown.
  default:
    throw Exception(QStringLiteral("Can not check the host key of SSH server %1 against %2: %3")
                        .arg(Address(), FKnownHostsFile, LibraryError()));
  }
  return check;
}

QStringList TSshSession::StoredFingerprints(const QString& hostEntry) const {
  QStringList result;
  QFile file(FKnownHostsFile);
  if (!file.open(QIODevice::ReadOnly))
    return result;
  const QByteArray host = hostEntry.toUtf8();
  // Every non-empty, non-comment line is parsed for the host entry, and each parsed entry with a
  // key adds its fingerprint; a missing or unreadable file gives an empty list.
  for (QByteArray line : file.readAll().split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#'))
      continue;
    ssh_knownhosts_entry* entry = nullptr;
    if (ssh_known_hosts_parse_line(host.constData(), line.constData(), &entry) == SSH_OK && entry &&
        entry->publickey)
      result << SshSha256Fingerprint(entry->publickey);
    ssh_knownhosts_entry_free(entry);
  }
  result.removeDuplicates();
  return result;
}

void TSshSession::AcceptHostKey() {
  if (ssh_session_update_known_hosts(FSession) != SSH_OK)
    throw Exception(QStringLiteral("Can not store the host key of SSH server %1 in %2: %3")
                        .arg(Address(), FKnownHostsFile, LibraryError()));
}

bool TSshSession::AuthenticateNone() {
  // Only a library error throws; a denied or partial result gives false, and AuthMethods then
  // tells what to try.
  const int rc = ssh_userauth_none(FSession, nullptr);
  if (rc == SSH_AUTH_ERROR)
    throw Exception(QStringLiteral("SSH logon of user \"%1\" on %2 failed: %3")
                        .arg(FUser, Address(), LibraryError()));
  return rc == SSH_AUTH_SUCCESS;
}

int TSshSession::AuthMethods() {
  return ssh_userauth_list(FSession, nullptr);
}

void TSshSession::AuthenticatePassword(const QString& password) {
  QByteArray secret = password.toUtf8();
  int rc = ssh_userauth_password(FSession, nullptr, secret.constData());
  // The UTF-8 copy of the password is overwritten as soon as libssh has used it.
  secret.fill('\0');
  switch (rc) {
  case SSH_AUTH_SUCCESS:
    return;
  case SSH_AUTH_DENIED:
    throw Exception(QStringLiteral("SSH server %1 refused the logon of user \"%2\": wrong user "
                                   "name or password, or password logons are not allowed.")
                        .arg(Address(), FUser));
  // Partial means the password was accepted but the server requires a further method.
  case SSH_AUTH_PARTIAL:
    throw Exception(QStringLiteral("SSH server %1 wants more than a password for user \"%2\".")
                        .arg(Address(), FUser));
  default:
    throw Exception(QStringLiteral("SSH logon of user \"%1\" on %2 failed: %3")
                        .arg(FUser, Address(), LibraryError()));
  }
}

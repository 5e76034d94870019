#include "USSHConnection.h"

#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "USshForwarder.h"
#include "USshSession.h"
#include "UStorage.h"
#include "USystemInfo.h"

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() {
  Stop();
}

QString TSSHConnection::KeyStorageFile() {
  return GetProductDataFolder() + QStringLiteral("known_hosts");
}

void TSSHConnection::Start() {
  RefreshClientSettings();
  try {
    FClient->Connect();
    // The key is settled before the password is sent: an impostor must not
    // learn it.
    ValidateServerKey();
    FClient->AuthenticatePassword(FPassword);
    ChooseLocalPort();
    FChannel->Start(FClient->Handle(), FHostName, FDestPort);
  } catch (...) {
    Stop();
    throw;
  }
  TLog::GetGlobalLogger()->Debug(QStringLiteral("SSH tunnel 127.0.0.1:%1 to %2:%3 through %4@%5.")
                                     .arg(FLocalPort)
                                     .arg(FHostName)
                                     .arg(FDestPort)
                                     .arg(FUserName, FClient->Address()));
}

void TSSHConnection::Stop() {
  FChannel.reset();
  FClient.reset();
}

bool TSSHConnection::IsForwarding() const {
  return FChannel && FChannel->IsRunning();
}

QString TSSHConnection::LastRelayError() const {
  return FChannel ? FChannel->LastError() : QString();
}

void TSSHConnection::RefreshClientSettings() {
  Stop();
  FClient =
      std::make_unique<TSshSession>(FHostName, FPort, FUserName, KeyStorageFile(), TimeoutSeconds);
}

void TSSHConnection::ChooseLocalPort() {
  auto channel = std::make_unique<TSshForwarder>();
  // A port counts as taken when something listens on it or when it cannot
  // be bound, which also covers another program taking it meanwhile.
  for (int taken = 1;; ++taken) {
    if (!IsPortListening(FLocalPort) && channel->Listen(FLocalPort))
      break;
    if (taken >= LocalPortCandidates)
      throw Exception(QStringLiteral("Can not use SSH tunneling: bind listen port error."));
    ++FLocalPort;
  }
  FChannel = std::move(channel);
}

void TSSHConnection::ValidateServerKey() {
  const TSshHostKeyCheck key = FClient->CheckHostKey();
  switch (key.State) {
  case TSshHostKeyCheck::Known:
    return;
  case TSshHostKeyCheck::Changed: {
    const QString stored = key.StoredFingerprints.isEmpty()
                               ? QStringLiteral("(unreadable)")
                               : key.StoredFingerprints.join(QStringLiteral(", "));
    throw Exception(
        QStringLiteral("The host key of SSH server %1 has changed: the stored key has the "
                       "fingerprint %2, the server sent %3 (%4). The connection was refused, as "
                       "someone may be intercepting it. If the server's key was replaced on "
                       "purpose, remove the old entry for %1 from %5 and connect again.")
            .arg(key.HostEntry, stored, key.Fingerprint, key.KeyType, FClient->KnownHostsFile()));
  }
  case TSshHostKeyCheck::Unknown:
    break;
  }
  if (!OnConfirmUnknownKey)
    throw Exception(
        QStringLiteral("The SSH server %1 is not known yet (%2 key, fingerprint %3) and a "
                       "command-line run can not ask whether to trust it, so the connection was "
                       "refused. Trust the key only when its fingerprint is the one the server's "
                       "administrator reads on the server itself (ssh-keygen -lf with its host "
                       "key file): a key that answers over the network may be an attacker's. "
                       "Then log on once in window mode and confirm it, or add the key to the "
                       "known_hosts file of the data folder, %4 (ssh-keyscan -p %5 %6 prints the "
                       "server's keys; ssh-keygen -lf FILE shows the fingerprints of a saved "
                       "copy, so compare before you add it).")
            .arg(key.HostEntry, key.KeyType, key.Fingerprint, FClient->KnownHostsFile())
            .arg(FPort > 0 ? FPort : 22)
            .arg(FHostName));
  const QString question = QStringLiteral("The authenticity of server can not be verified.\r\n"
                                          "Fingerprint for the key received from server: ") +
                           key.Fingerprint + QStringLiteral(".\r\n") +
                           QStringLiteral("Key length: ") + QString::number(key.Bits) +
                           QStringLiteral(" bits.\r\n") +
                           QStringLiteral("Are you sure you want to continue connecting?");
  if (!OnConfirmUnknownKey(question))
    throw Exception(QStringLiteral("The host key of SSH server %1 (fingerprint %2) was not "
                                   "accepted, so the connection was refused.")
                        .arg(key.HostEntry, key.Fingerprint));
  FClient->AcceptHostKey();
}

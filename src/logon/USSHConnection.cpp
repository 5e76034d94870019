/*
 * Builds and runs an SSH tunnel for a database connection, possibly through jump hosts. PlanRoute
 * turns the settings and ~/.ssh/config into a TSshRoute whose hops end with the target server.
 * Start connects the hops in order, each later one over a pipe opened through the previous
 * session, checks each host key before authenticating, and then listens on a local port that
 * forwards to the destination. StartFor points a TPgConnection at that local port. Stop runs from
 * the destructor and on any failure in Start; it releases the forwarder, then the target session,
 * then the jumps from the last backwards.
 */
#include "USSHConnection.h"

#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "UPgConnection.h"
#include "USshAuthenticator.h"
#include "USshConfig.h"
#include "USshForwarder.h"
#include "USshSession.h"
#include "UStorage.h"
#include "USystemInfo.h"

QString TSshRoute::Text() const {
  auto name = [](const TSshHop& h) {
    // Example: hops bastion:2222 and alice@db:22 give "alice@db:22 through bastion:2222"; further
    // jumps are joined with ", then ".
    return (h.User.isEmpty() ? QString() : h.User + u'@') + h.Host + u':' + QString::number(h.Port);
  };
  QString text = name(Target());
  if (Hops.size() > 1) {
    QStringList jumps;
    for (size_t i = 0; i + 1 < Hops.size(); ++i)
      jumps << name(Hops[i]);
    text += QStringLiteral(" through ") + jumps.join(QStringLiteral(", then "));
  }
  return text;
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() {
  Stop();
}

QString TSSHConnection::KeyStorageFile() {
  return GetProductDataFolder() + QStringLiteral("known_hosts");
}

void TSSHConnection::AddJumps(const QString& jumps, const QString& fallbackUser, TSshRoute& route,
                              int depth) const {
  // Each endpoint is resolved against this configuration for its host name, port, user and key
  // files.
  const TSshConfig config;
  const QList<TSshEndpoint> endpoints = ParseSshJumps(jumps);
  for (int i = 0; i < endpoints.size(); ++i) {
    const TSshEndpoint& e = endpoints[i];
    const TSshHostConfig c = config.Resolve(e.Host, e.User);
    // The first jump host is reached as ssh would reach it: through its
    // own ProxyJump, if it has one.
    if (i == 0 && !ParseSshJumps(c.ProxyJump).isEmpty()) {
      if (depth >= MaxHops)
        throw Exception(QStringLiteral("The jump hosts lead on and on from %1 (more than %2; "
                                       "does a ProxyJump of ~/.ssh/config go round in a circle?).")
                            .arg(e.Host)
                            .arg(MaxHops));
      AddJumps(c.ProxyJump, fallbackUser, route, depth + 1);
    }
    route.ConfigEntries << c.Entries;
    // Precedence: the port and user written in the jump text, then the config entry, then 22 and
    // the target's user; an alias is replaced by its HostName.
    route.Hops.push_back({c.HostName.isEmpty() ? e.Host : c.HostName,
                          e.Port > 0   ? e.Port
                          : c.Port > 0 ? c.Port
                                       : 22,
                          !e.User.isEmpty()   ? e.User
                          : !c.User.isEmpty() ? c.User
                                              : fallbackUser,
                          c.IdentityFiles});
  }
  // Counted after every jump is added, including those from nested ProxyJump entries.
  if (int(route.Hops.size()) > MaxHops)
    throw Exception(
        QStringLiteral("More than %1 jump hosts on the way to the SSH server.").arg(MaxHops));
}

TSshRoute TSSHConnection::PlanRoute() const {
  if (FHostName.trimmed().isEmpty())
    throw Exception(QStringLiteral("Please enter the SSH server."));
  const TSshConfig config;
  // For the target, FPort 22 with a config Port 2200 connects to 2200, while FPort 5022 wins over
  // it; with no user anywhere, the local user name is used.
  const TSshHostConfig c = config.Resolve(FHostName.trimmed(), FUserName);
  // The settings given win over the configuration, as ssh's command line
  // does; the default port leaves the entry's port in force.
  TSshHop target{c.HostName.isEmpty() ? FHostName.trimmed() : c.HostName,
                 FPort > 0 && FPort != 22 ? FPort
                 : c.Port > 0             ? c.Port
                                          : 22,
                 !FUserName.isEmpty() ? FUserName
                 : !c.User.isEmpty()  ? c.User
                                      : TSshConfig::LocalUserName(),
                 c.IdentityFiles};
  TSshRoute route;
  // A blank jump setting falls back to the entry's ProxyJump; jump hosts with no user of their own
  // log on as the target's user.
  AddJumps(FJump.trimmed().isEmpty() ? c.ProxyJump : FJump, target.User, route, 0);
  // The target's config entries come first, and each appears once.
  route.ConfigEntries = c.Entries + route.ConfigEntries;
  route.ConfigEntries.removeDuplicates();
  route.Hops.push_back(target);
  return route;
}

void TSSHConnection::Start() {
  // Replans the route and stops any running tunnel, so Start can run again after a settings
  // change.
  RefreshClientSettings();
  try {
    TSshCredentials credentials;
    credentials.Kind = SshAuthKindFromText(FAuthenticationKind);
    credentials.Password = FPassword;
    credentials.KeyFile = FKeyFile;
    credentials.KeyPassphrase = FKeyPassphrase;
    credentials.AskPassphrase = OnAskPassphrase;
    // -1 makes the first session connect directly; each later one gets the pipe from the previous
    // relay.
    int socket = -1;
    for (size_t i = 0; i < FRoute.Hops.size(); ++i) {
      const TSshHop& hop = FRoute.Hops[i];
      auto session = std::make_unique<TSshSession>(hop.Host, hop.Port, hop.User, KeyStorageFile(),
                                                   TimeoutSeconds, socket);
      session->Connect();
      // The key is settled before any secret is sent: an impostor must not
      // learn it.
      ValidateServerKey(*session);
      // A jump host without keys of its own is offered the server's.
      credentials.ConfigKeyFiles = hop.KeyFiles;
      // A jump host is also offered the target's key files after its own.
      if (i + 1 < FRoute.Hops.size())
        credentials.ConfigKeyFiles << FRoute.Target().KeyFiles;
      TSshAuthenticator(*session, credentials).LogOn();
      // The last hop is the target: its session becomes FClient and no relay is opened from it.
      if (i + 1 == FRoute.Hops.size()) {
        FClient = std::move(session);
        break;
      }
      TJump jump{std::move(session), std::make_unique<TSshForwarder>()};
      const TSshHop& next = FRoute.Hops[i + 1];
      // The relay carries the next hop's SSH traffic over this session; its socket is used in the
      // next turn of the loop.
      socket = jump.Relay->OpenPipe(jump.Session->Handle(), next.Host, next.Port);
      FJumps.push_back(std::move(jump));
    }
    // Keeps the passphrase the credentials hold after logon, which AskPassphrase may have
    // supplied, for the next Start.
    FKeyPassphrase = credentials.KeyPassphrase;
    ChooseLocalPort();
    FChannel->Start(FClient->Handle(), FRoute.Target().Host, FDestPort);
  } catch (...) {
    // Closes every session opened so far before the error is passed on.
    Stop();
    throw;
  }
  TLog::GetGlobalLogger()->Debug(QStringLiteral("SSH tunnel 127.0.0.1:%1 to %2:%3 through %4.")
                                     .arg(FLocalPort)
                                     .arg(FRoute.Target().Host)
                                     .arg(FDestPort)
                                     .arg(FRoute.Text()));
}

void TSSHConnection::StartFor(TPgConnection& connection) {
  // A service entry may leave the port to itself; the tunnel needs one.
  SetDestPort(connection.Port() > 0 ? connection.Port() : 5432);
  Start();
  // The database client now talks to the local end of the tunnel.
  connection.SetServer(QStringLiteral("127.0.0.1"));
  connection.SetPort(FLocalPort);
  // Only verify-full compares names; other modes keep the name they had
  // (a ~/.pgpass line for 127.0.0.1 still applies).
  connection.SetTlsHostName(
      connection.SSLMode().compare(QLatin1String("verify-full"), Qt::CaseInsensitive) == 0
          ? FRoute.Target().Host
          : QString());
}

void TSSHConnection::Stop() {
  FChannel.reset();
  FClient.reset();
  // Each jump after the server it leads to, so its relay sees the end.
  while (!FJumps.empty()) {
    // A jump's relay is released before its own session.
    FJumps.back().Relay.reset();
    FJumps.back().Session.reset();
    FJumps.pop_back();
  }
}

bool TSSHConnection::IsForwarding() const {
  return FChannel && FChannel->IsRunning();
}

QString TSSHConnection::LastRelayError() const {
  return FChannel ? FChannel->LastError() : QString();
}

void TSSHConnection::RefreshClientSettings() {
  Stop();
  // Host key lines are gathered afresh for the new route.
  FHostKeys.clear();
  FRoute = PlanRoute();
}

void TSSHConnection::ChooseLocalPort() {
  auto channel = std::make_unique<TSshForwarder>();
  // A port counts as taken when something listens on it or when it cannot
  // be bound, which also covers another program taking it meanwhile.
  for (int taken = 1;; ++taken) {
    // Example: starting from 5433 with 5433 in use, 5434 is bound; FLocalPort keeps the port used,
    // so a later start tries from there.
    if (!IsPortListening(FLocalPort) && channel->Listen(FLocalPort))
      break;
    // After LocalPortCandidates ports in a row fail, the start fails.
    if (taken >= LocalPortCandidates)
      throw Exception(QStringLiteral("Can not use SSH tunneling: bind listen port error."));
    ++FLocalPort;
  }
  FChannel = std::move(channel);
}

void TSSHConnection::ValidateServerKey(TSshSession& session) {
  const TSshHostKeyCheck key = session.CheckHostKey();
  // Every hop's key is recorded, known or not, before the checks below.
  FHostKeys << QStringLiteral("%1 %2 %3").arg(key.HostEntry, key.KeyType, key.Fingerprint);
  switch (key.State) {
  case TSshHostKeyCheck::Known:
    return;
  case TSshHostKeyCheck::Changed: {
    // A changed key is refused without asking, even when a confirmation callback is set.
    const QString stored = key.StoredFingerprints.isEmpty()
                               ? QStringLiteral("(unreadable)")
                               : key.StoredFingerprints.join(QStringLiteral(", "));
    throw Exception(
        QStringLiteral("The host key of SSH server %1 has changed: the stored key has the "
                       "fingerprint %2, the server sent %3 (%4). The connection was refused, as "
                       "someone may be intercepting it. If the server's key was replaced on "
                       "purpose, remove the old entry for %1 from %5 and connect again.")
            .arg(key.HostEntry, stored, key.Fingerprint, key.KeyType, session.KnownHostsFile()));
  }
  case TSshHostKeyCheck::Unknown:
    break;
  }
  // Without a confirmation callback there is no one to ask, so an unknown key is refused.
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
            .arg(key.HostEntry, key.KeyType, key.Fingerprint, session.KnownHostsFile())
            .arg(session.Port())
            .arg(session.Host()));
  const QString question = QStringLiteral("The authenticity of server can not be verified.\r\n"
                                          "Fingerprint for the key received from server: ") +
                           key.Fingerprint + QStringLiteral(".\r\n") +
                           QStringLiteral("Key length: ") + QString::number(key.Bits) +
                           QStringLiteral(" bits.\r\n") +
                           QStringLiteral("Are you sure you want to continue connecting?");
  if (!OnConfirmUnknownKey(QStringLiteral("SSH Host Key of %1").arg(key.HostEntry), question))
    throw Exception(QStringLiteral("The host key of SSH server %1 (fingerprint %2) was not "
                                   "accepted, so the connection was refused.")
                        .arg(key.HostEntry, key.Fingerprint));
  // Reached only when the user has confirmed the key.
  session.AcceptHostKey();
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One SSH server as "[user@]host[:port]" names it; empty user and port 0
// leave them to the configuration.
struct TSshEndpoint {
  QString User;
  QString Host;
  int Port = 0;
};

// "[user@]host[:port]", "ssh://[user@]host[:port]", an IPv6 address in
// brackets. Throws for an empty host or a port that is no port number.
TSshEndpoint ParseSshEndpoint(const QString& text);
// A comma-separated list of endpoints, as ProxyJump takes it; "none" and
// the empty text give none.
QList<TSshEndpoint> ParseSshJumps(const QString& text);

// What the user's ssh configuration says about one host.
struct TSshHostConfig {
  QString HostName; // empty when no entry names one
  int Port = 0;     // 0 when no entry names one
  QString User;
  QStringList IdentityFiles; // paths with ~ and %-tokens expanded
  QString ProxyJump;         // as written, "none" included
  // "~/.ssh/config line 4: Host db-prod" for each entry that gave a value.
  QStringList Entries;
};

// The settings of OpenSSH's client configuration that say where a host is
// and how to reach it: HostName, Port, User, IdentityFile and ProxyJump, in
// Host and Match blocks and included files, the first value winning as in
// ssh. Everything else in the file is left to ssh itself: in particular the
// host-key settings never loosen the program's own host-key rules.
class TSshConfig {
public:
  // $HOME/.ssh/config.
  static QString DefaultFile();
  explicit TSshConfig(const QString& fileName = DefaultFile());

  const QString& FileName() const { return FFileName; }
  bool Exists() const;
  // The settings for host as typed; user is the user name given for the
  // logon (empty when none), which Match user and %r see. Throws for a
  // file that cannot be read or a Port that is no number.
  TSshHostConfig Resolve(const QString& host, const QString& user = QString()) const;

  // The name the file is shown under: "~/.ssh/config" inside the home.
  static QString DisplayName(const QString& fileName);
  // The user this program runs as, ssh's default remote user.
  static QString LocalUserName();
  // ssh's wildcard patterns: "*" and "?", no letter case.
  static bool MatchPattern(const QString& text, const QString& pattern);

private:
  struct TState;
  void ReadFile(const QString& fileName, TState& state, bool active, int depth) const;
  bool MatchCriteria(const QStringList& args, const TState& state) const;

  QString FFileName;
};

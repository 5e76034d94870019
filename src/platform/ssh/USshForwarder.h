#pragma once

#include <QString>
#include <atomic>
#include <libssh/libssh.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A local port forwarding over an authenticated SSH session: listens on a
// loopback port and relays every accepted connection through its own
// direct-tcpip channel to a host and port as the SSH server resolves them.
// Once started, the relay thread is the only user of the session until Stop.
class TSshForwarder {
public:
  TSshForwarder();
  ~TSshForwarder();
  TSshForwarder(const TSshForwarder&) = delete;
  TSshForwarder& operator=(const TSshForwarder&) = delete;

  // Listens on 127.0.0.1:port, never on other addresses: the tunnel is for
  // this machine's programs only. False when the port cannot be had (in use,
  // or reserved); throws on other failures.
  bool Listen(int port);
  // Starts relaying; the session must stay open until Stop returns.
  void Start(ssh_session session, const QString& destHost, int destPort);
  // Instead of a listening port, one connection: opens a channel to
  // destHost:destPort as the SSH server resolves it and relays it to a
  // socket pair, whose other end is returned (the caller owns it). This is
  // how a session reaches the next server through a jump host. Throws when
  // the server cannot open the channel.
  int OpenPipe(ssh_session session, const QString& destHost, int destPort);
  // Ends every relayed connection, closes the port and joins the thread.
  void Stop();
  // True while the relay runs; false after Stop or when the session is lost.
  bool IsRunning() const { return FRunning; }
  // Why the relay ended or the last connection failed; empty when it did not.
  QString LastError() const;

private:
  struct TLink;
  enum class TPump { Open, Done };

  void Run();
  void AcceptAll();
  void StartThread(ssh_session session, const QString& destHost, int destPort);
  TPump Pump(TLink& link, bool& progress);
  static void CloseLink(TLink& link);
  void SetError(const QString& error);

  int FListenFd = -1;
  int FListenPort = 0;
  int FWakeFd = -1;
  ssh_session FSession = nullptr;
  QByteArray FDestHost;
  int FDestPort = 0;
  // Owned by the relay thread while it runs.
  std::vector<std::unique_ptr<TLink>> FLinks;
  std::thread FThread;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FStopRequested{false};
  mutable std::mutex FErrorLock;
  QString FLastError;
};

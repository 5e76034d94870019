/*
 * Helpers for the SSH tunnel tests. They build TSSHConnection objects aimed at the fixture
 * servers, seed or read the known-hosts file those tunnels check, and open libpq connections
 * through a forwarded port. They also read /proc to count open files and threads and to list
 * listening and connected sockets. The port helpers pick random free ranges so that tests do not
 * collide. TSshAgent runs a private ssh-agent and publishes its socket through SSH_AUTH_SOCK while
 * the object lives, so agent logons made in that time can reach it.
 */
#include "SshTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "UMessageService.h"
#include "USSHConnection.h"
#include "USystemInfo.h"

// Only the SSH side and the destination port are set here; the local port keeps the constructor's
// default.
std::unique_ptr<TSSHConnection> MakeTunnel() {
  auto tunnel = std::make_unique<TSSHConnection>();
  tunnel->SetHostName(TSshEnv::Host());
  tunnel->SetPort(TSshEnv::Port());
  tunnel->SetUserName(TSshEnv::User());
  tunnel->SetPassword(TSshEnv::Password());
  tunnel->SetDestPort(TTestEnv::PgPort());
  return tunnel;
}

// Start reports failure by throwing, so its message is turned into a return value that tests can
// compare as a string; exceptions of other types still propagate.
QString StartError(TSSHConnection& tunnel) {
  try {
    tunnel.Start();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

// Appending keeps any keys already stored. On an open failure, ASSERT_TRUE only returns from this
// void helper, so the calling test goes on.
void TrustServer() {
  QFile f(TSSHConnection::KeyStorageFile());
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(TSshEnv::KnownHostLine().toUtf8() + '\n');
}

// A file that cannot be opened, such as one that was never created, reads the same as an empty
// file.
QString ReadKnownHosts() {
  QFile f(TSSHConnection::KeyStorageFile());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TPgLink::TPgLink(int port) {
  QString info = QStringLiteral("host=127.0.0.1 port=%1 user=%2 password=%3 dbname=%4 "
                                "connect_timeout=20")
                     .arg(port)
                     .arg(TTestEnv::PgUser(), TTestEnv::PgPassword(), TTestEnv::PgDatabase());
  Conn = PQconnectdb(info.toUtf8().constData());
}

// Only row 0, column 0 is read. An error, a result with no rows or a command without rows all give
// an empty string, so a caller cannot tell an empty value from a failure.
QString TPgLink::Scalar(const char* sql) {
  PGresult* r = PQexec(Conn, sql);
  QString v;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
    v = QString::fromUtf8(PQgetvalue(r, 0, 0));
  PQclear(r);
  return v;
}

namespace {

// This tries to bind rather than probing for a listener, so it also catches ports held by bound
// sockets that do not listen. The socket is closed at once so the port stays free.
bool CanBind(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

} // namespace

// Each base lies in 30000..38999. A try checks base..base+count-1 and stops at the first taken
// port; for example, count 20 with base 31234 checks 31234..31253. After 200 failed tries it
// returns 0, which callers must treat as finding no range.
int FreePortRange(int count) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int base = 30000 + int(QRandomGenerator::global()->bounded(9000));
    bool free = true;
    for (int p = base; free && p < base + count; ++p)
      free = !IsPortListening(p) && CanBind(p);
    if (free)
      return base;
  }
  return 0;
}

QStringList ListeningAddresses(int port) {
  QStringList result;
  for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
      QList<QByteArray> cols = lines[i].simplified().split(' ');
      if (cols.size() < 4 || cols[3] != "0A")
        continue;
      QList<QByteArray> local = cols[1].split(':');
      if (local.size() != 2 || local[1].toInt(nullptr, 16) != port)
        continue;
      // An IPv4 address gives 4 bytes. For example, 0100007F reversed becomes 7F 00 00 01 and
      // prints as 127.0.0.1. Longer addresses are returned as the hex text that /proc shows.
      QByteArray raw = QByteArray::fromHex(local[0]);
      if (raw.size() == 4) {
        // /proc prints the address as a host-order word.
        std::reverse(raw.begin(), raw.end());
        result << QStringLiteral("%1.%2.%3.%4")
                      .arg(quint8(raw[0]))
                      .arg(quint8(raw[1]))
                      .arg(quint8(raw[2]))
                      .arg(quint8(raw[3]));
      } else {
        result << QString::fromLatin1(local[0]);
      }
    }
  }
  return result;
}

// This is meant as a before-and-after baseline for leak checks, not as an absolute count.
int OpenFileCount() {
  return int(QDir("/proc/self/fd")
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size());
}

// Each directory under /proc/self/task is one thread of this process.
int ThreadCount() {
  return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString StartInWindowMode(const std::function<std::unique_ptr<TSSHConnection>()>& make) {
  // As a dialog logon sets it up: the user is asked about each new key.
  auto tunnel = make();
  // Sending the question to the message service lets a TScriptedMessageHandler answer it in tests;
  // tunnels made without this callback are the unattended case.
  tunnel->OnConfirmUnknownKey = [](const QString& title, const QString& question) {
    return TMessageService::ConfirmOkCancel(question, nullptr, title);
  };
  const QString error = StartError(*tunnel);
  // A run without an error must be forwarding and a failed run must not; on a mismatch, the error
  // is printed.
  EXPECT_EQ(tunnel->IsForwarding(), error.isEmpty()) << qPrintable(error);
  return error;
}

std::unique_ptr<TSSHConnection> MakeKeyTunnel(const QString& auth) {
  auto tunnel = std::make_unique<TSSHConnection>();
  tunnel->SetHostName(TSshKeyEnv::Host());
  tunnel->SetPort(TSshKeyEnv::Port());
  tunnel->SetUserName(TSshKeyEnv::User());
  tunnel->SetAuthenticationKind(auth);
  tunnel->SetDestPort(TTestEnv::PgPort());
  // A random free range of 20 ports keeps key tunnels off the default range that other tests use.
  tunnel->SetLocalPort(FreePortRange(20));
  return tunnel;
}

void TrustKeyServers() {
  // The directory is created first and the file is truncated, so earlier entries are dropped and
  // only the two fixture hosts are trusted.
  QDir().mkpath(QFileInfo(TSSHConnection::KeyStorageFile()).path());
  QFile f(TSSHConnection::KeyStorageFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(TSshKeyEnv::KnownHostLine().toUtf8() + '\n');
  f.write(TSshKeyEnv::JumpKnownHostLine().toUtf8() + '\n');
}

QString InstallKey(const QString& fixtureKey, const QString& name, int mode) {
  const QString dir = TTestEnv::Home() + QStringLiteral("/.ssh");
  QDir().mkpath(dir);
  const QString target = dir + u'/' + (name.isEmpty() ? fixtureKey : name);
  // QFile::copy will not overwrite an existing file, so an earlier copy is removed first. The mode
  // is set after the copy so that the caller decides the permissions the tunnel sees.
  QFile::remove(target);
  EXPECT_TRUE(QFile::copy(TSshKeyEnv::Key(fixtureKey), target)) << qPrintable(target);
  EXPECT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
  return target;
}

QList<int> ConnectedPorts() {
  QSet<QByteArray> sockets;
  // Socket inodes come from the fd links; for example, socket:[48213] gives 48213, which is later
  // matched against the inode column of the TCP tables.
  for (const QFileInfo& fd :
       QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot))
    if (fd.symLinkTarget().contains("socket:["))
      sockets << fd.symLinkTarget().section('[', 1).section(']', 0, 0).toLatin1();
  QList<int> ports;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
      const QList<QByteArray> cols = lines[i].simplified().split(' ');
      // remote address, state 01 (established), inode
      if (cols.size() > 9 && cols[3] == "01" && sockets.contains(cols[9]))
        ports << cols[2].split(':').value(1).toInt(nullptr, 16);
    }
  }
  return ports;
}

// With -D the agent stays in the foreground as QProcess's child, so kill ends it. The old socket
// is removed first so that a new one can only mean a fresh agent, which is polled for up to 100 ×
// 50 ms = 5 s.
TSshAgent::TSshAgent(const QStringList& keys) : Socket(TTestEnv::Home() + "/agent.sock") {
  QFile::remove(Socket);
  Process.start("ssh-agent", {"-D", "-a", Socket});
  for (int i = 0; i < 100 && !QFile::exists(Socket); ++i)
    QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(Socket)) << "ssh-agent did not start";
  // This is set before ssh-add runs so the keys go to this agent, and so tunnels started later in
  // this process use it.
  qputenv("SSH_AUTH_SOCK", Socket.toUtf8());
  for (const QString& key : keys) {
    QProcess add;
    add.start("ssh-add", {key});
    add.waitForFinished(20000);
    EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardError().constData();
  }
}

TSshAgent::~TSshAgent() {
  // Unsetting the variable first means nothing started from here on finds the dead agent's socket.
  qunsetenv("SSH_AUTH_SOCK");
  Process.kill();
  Process.waitForFinished(5000);
}

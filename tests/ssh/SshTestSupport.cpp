#include "SshTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UException.h"
#include "UMessageService.h"
#include "USSHConnection.h"
#include "USystemInfo.h"

std::unique_ptr<TSSHConnection> MakeTunnel() {
  auto tunnel = std::make_unique<TSSHConnection>();
  tunnel->SetHostName(TSshEnv::Host());
  tunnel->SetPort(TSshEnv::Port());
  tunnel->SetUserName(TSshEnv::User());
  tunnel->SetPassword(TSshEnv::Password());
  tunnel->SetDestPort(TTestEnv::PgPort());
  return tunnel;
}

QString StartError(TSSHConnection& tunnel) {
  try {
    tunnel.Start();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

void TrustServer() {
  QFile f(TSSHConnection::KeyStorageFile());
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(TSshEnv::KnownHostLine().toUtf8() + '\n');
}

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

QString TPgLink::Scalar(const char* sql) {
  PGresult* r = PQexec(Conn, sql);
  QString v;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
    v = QString::fromUtf8(PQgetvalue(r, 0, 0));
  PQclear(r);
  return v;
}

namespace {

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

int OpenFileCount() {
  return int(QDir("/proc/self/fd")
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size());
}

int ThreadCount() {
  return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString StartInWindowMode() {
  // As a dialog logon sets it up: the user is asked about a new key.
  auto tunnel = MakeTunnel();
  tunnel->OnConfirmUnknownKey = [](const QString& question) {
    return TMessageService::ConfirmOkCancel(question);
  };
  const QString error = StartError(*tunnel);
  EXPECT_EQ(tunnel->IsForwarding(), error.isEmpty()) << qPrintable(error);
  return error;
}

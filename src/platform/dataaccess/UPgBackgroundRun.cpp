#include "UPgBackgroundRun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <libpq-fe.h>
#include <chrono>
#include <sys/socket.h>

#include "ULog.h"
#include "ULogger.h"
#include "UPgConnection.h"
#include "UPgError.h"

namespace {

thread_local TPgBackgroundRun* CurrentRun = nullptr;

// How long a cancel may go unanswered before the connection is cut: long
// enough for a far server under load, short enough that closing a window
// over a dead network does not hang.
std::atomic<int> CancelGrace{10000};

const char* const CancelState = "57014";

// Statements that finish what the work began (its transaction, its
// savepoint, its cursor): a cancelled run still runs them, so it leaves no
// connection inside a transaction of its own.
bool EndsWork(const QByteArray& sql) {
  const QByteArray word = sql.trimmed().split(' ').value(0).split(';').value(0).toLower();
  static const char* const enders[] = {"rollback", "commit", "end",       "abort",
                                       "release",  "close",  "deallocate"};
  for (const char* e : enders)
    if (word == e)
      return true;
  return false;
}

// Sends the cancel requests from a thread of its own: reaching the server
// takes a round trip, and one that does not answer must not hold the window.
void SendCancels(std::vector<std::shared_ptr<pg_cancel>> cancels) {
  std::thread([cancels = std::move(cancels)] {
    for (const auto& c : cancels) {
      char error[256] = {};
      if (!PQcancel(c.get(), error, sizeof error))
        TLog::GetGlobalLogger()->Debug(QStringLiteral("cancel request failed: ") +
                                       QString::fromUtf8(error).trimmed());
    }
  }).detach();
}

} // namespace

TPgBackgroundRun::TPgBackgroundRun(QObject* parent) : QObject(parent) {}

TPgBackgroundRun::~TPgBackgroundRun() {
  if (!FThread.joinable())
    return;
  Cancel();
  CutAfterGrace();
  {
    std::lock_guard lock(FWorkMutex);
    FQuit = true;
  }
  FWake.notify_one();
  FThread.join();
}

void TPgBackgroundRun::Start(std::function<void()> work,
                             const std::vector<TPgConnection*>& connections) {
  if (FRunning)
    throw Exception(QStringLiteral("A statement is running already."));
  // Two runs on one connection would have two threads in one libpq
  // connection; the second is refused before it takes anything over.
  for (TPgConnection* c : connections)
    if (c && c->BackgroundRun() && c->BackgroundRun() != this)
      throw Exception(BusyMessage());
  FCancelled = false;
  FCut = false;
  FProgress = 0;
  FError = nullptr;
  FEndedAt = -1;
  {
    std::lock_guard lock(FMutex);
    FConnections.clear();
    FCancels.clear();
    FSockets.clear();
  }
  for (TPgConnection* c : connections)
    if (c)
      Adopt(*c);
  FClock.start();
  FRunning = true;
  FWorking = true;
  {
    std::lock_guard lock(FWorkMutex);
    FWork = std::move(work);
  }
  if (!FThread.joinable())
    FThread = std::thread([this] { Serve(); });
  FWake.notify_one();
}

void TPgBackgroundRun::Serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(FWorkMutex);
      FWake.wait(lock, [this] { return FQuit || FWork; });
      if (!FWork)
        return;
      work = std::move(FWork);
      FWork = nullptr;
    }
    CurrentRun = this;
    try {
      work();
    } catch (...) {
      FError = std::current_exception();
    }
    CurrentRun = nullptr;
    work = nullptr;
    Release();
    FEndedAt = FClock.elapsed();
    FWorking = false;
    QMetaObject::invokeMethod(
        this, [this] { Done(); }, Qt::QueuedConnection);
  }
}

void TPgBackgroundRun::Adopt(TPgConnection& conn) {
  std::lock_guard lock(FMutex);
  if (conn.BackgroundRun() == this || !conn.Handle())
    return;
  if (conn.BackgroundRun())
    throw Exception(BusyMessage());
  conn.SetBackgroundRun(this);
  FConnections.push_back(&conn);
  FCancels.emplace_back(PQgetCancel(conn.Handle()), PQfreeCancel);
  FSockets.emplace_back(&conn, PQsocket(conn.Handle()));
}

void TPgBackgroundRun::Watch(TPgConnection& conn, const QByteArray& sql) {
  Adopt(conn);
  if (FCancelled && !EndsWork(sql))
    throw EPgError(CancelMessage(), QString::fromLatin1(CancelState));
}

void TPgBackgroundRun::Forget(TPgConnection& conn) {
  std::lock_guard lock(FMutex);
  // Its cancel request stays: the server ignores one for a session that
  // has ended.
  std::erase(FConnections, &conn);
  std::erase_if(FSockets, [&conn](const auto& s) { return s.first == &conn; });
  conn.SetBackgroundRun(nullptr);
}

void TPgBackgroundRun::Release() {
  std::lock_guard lock(FMutex);
  for (TPgConnection* c : FConnections)
    c->SetBackgroundRun(nullptr);
  FConnections.clear();
  FSockets.clear();
}

void TPgBackgroundRun::Done() {
  if (!FRunning)
    return;
  FRunning = false;
  Q_EMIT Finished();
}

void TPgBackgroundRun::Cancel() {
  if (!FRunning || FCancelled)
    return;
  std::vector<std::shared_ptr<pg_cancel>> cancels;
  {
    std::lock_guard lock(FMutex);
    FCancelled = true;
    cancels = FCancels;
  }
  SendCancels(std::move(cancels));
}

void TPgBackgroundRun::CancelAndWait() {
  if (!FRunning)
    return;
  Cancel();
  QEventLoop loop;
  connect(this, &TPgBackgroundRun::Finished, &loop, &QEventLoop::quit);
  QTimer grace;
  grace.setSingleShot(true);
  connect(&grace, &QTimer::timeout, this, [this] { CutConnections(); });
  grace.start(CancelGrace);
  // Finished may have been handled by a loop further out already.
  if (FRunning)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int TPgBackgroundRun::CancelGraceMs() {
  return CancelGrace;
}

void TPgBackgroundRun::SetCancelGraceMs(int ms) {
  CancelGrace = ms;
}

void TPgBackgroundRun::CutAfterGrace() {
  QElapsedTimer waited;
  waited.start();
  while (FWorking && waited.elapsed() < CancelGrace)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (FWorking)
    CutConnections();
}

void TPgBackgroundRun::CutConnections() {
  {
    std::lock_guard lock(FMutex);
    if (FSockets.empty() || !FWorking)
      return;
    // Shutting the socket down wakes the statement waiting on it with a
    // lost connection; the descriptor stays libpq's to close.
    for (const auto& [conn, socket] : FSockets)
      if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    FCut = true;
  }
  try {
    TLog::GetGlobalLogger()->Info(
        QStringLiteral("The server did not answer the cancel request within %1 s: the "
                       "connection to it was closed.")
            .arg(CancelGrace / 1000.0));
  } catch (...) {
    // The log is no reason to keep a closing window waiting.
  }
}

qint64 TPgBackgroundRun::ElapsedMs() const {
  if (!FClock.isValid())
    return 0;
  const qint64 ended = FEndedAt;
  return ended >= 0 ? ended : FClock.elapsed();
}

QString TPgBackgroundRun::BusyMessage() {
  return QStringLiteral("The connection is busy: a statement is still running.");
}

QString TPgBackgroundRun::CancelMessage() {
  return QStringLiteral("canceling statement due to user request");
}

bool TPgBackgroundRun::IsCancelError(const std::exception& e) const {
  const auto* pg = dynamic_cast<const EPgError*>(&e);
  return FCancelled && pg && pg->SqlState() == QLatin1String(CancelState);
}

TPgBackgroundRun* TPgBackgroundRun::Current() {
  return CurrentRun;
}

bool TPgBackgroundRun::CurrentCancelled() {
  return CurrentRun && CurrentRun->FCancelled;
}

void TPgBackgroundRun::AddProgress(qint64 bytes) {
  if (CurrentRun)
    CurrentRun->FProgress += bytes;
}

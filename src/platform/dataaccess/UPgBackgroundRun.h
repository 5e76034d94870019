#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QByteArray;
class TPgConnection;
struct pg_cancel;

// Database work off the window's thread, so the window keeps handling input
// while the server works, and can cancel it.
//
// The work runs the layer's ordinary blocking calls on a thread of its own:
// the statements, their results and the transaction state are exactly those
// of the same calls made on the window's thread. Each connection the work
// uses belongs to the run until it ends; a statement started on it from any
// other thread meanwhile fails with "The connection is busy ...", so two
// threads never share a libpq connection.
//
// Cancel sends the server a cancel request for every connection the run has
// used (PQcancel) and lets no further statement of the run start, except
// those that end a transaction or a savepoint the work had begun, so
// nothing stays half done on a connection.
class TPgBackgroundRun : public QObject {
  Q_OBJECT
public:
  explicit TPgBackgroundRun(QObject* parent = nullptr);
  // Cancels a run still going and waits for its thread.
  ~TPgBackgroundRun() override;

  // Runs work on a thread of its own; Finished follows on this object's
  // thread once work has returned or thrown. The connections are the run's
  // from here on (others it opens or uses become its own as they run their
  // first statement). One run at a time; throws when another run holds
  // one of the connections.
  void Start(std::function<void()> work, const std::vector<TPgConnection*>& connections = {});
  bool Running() const { return FRunning; }
  // Returns at once; the run still ends through Finished.
  void Cancel();
  bool Cancelled() const { return FCancelled; }
  // Cancels and waits until the work has ended, handling no user input
  // meanwhile (a window that is closing). A server that has not answered
  // the cancel after CancelGraceMs is given up on: the run's connections
  // are cut, so their statements fail at once and the wait ends.
  void CancelAndWait();
  // The connections were cut because the server did not answer a cancel;
  // they must be opened again before they are of use.
  bool ConnectionsCut() const { return FCut; }
  static int CancelGraceMs();
  static void SetCancelGraceMs(int ms);
  // What the work threw; null when it returned.
  std::exception_ptr Error() const { return FError; }
  // Since Start; stops counting at the end of the run.
  qint64 ElapsedMs() const;
  // Bytes the work reported as done so far (AddProgress).
  qint64 Progress() const { return FProgress; }

  // A statement or a run refused because another run holds the connection.
  static QString BusyMessage();
  // The server's own text for a cancelled statement.
  static QString CancelMessage();
  // Whether an error is the end of a statement the user cancelled.
  bool IsCancelError(const std::exception& e) const;

  // For the layer's own code while it runs inside a run.
  // The run of the calling thread, or null.
  static TPgBackgroundRun* Current();
  // Whether the run of the calling thread was cancelled.
  static bool CurrentCancelled();
  // Counts bytes done for Progress; nothing outside a run.
  static void AddProgress(qint64 bytes);
  // Before a statement starts on conn inside this run: the connection
  // becomes the run's, and a cancelled run refuses the statement (throws
  // the cancel error) unless it ends a transaction or savepoint.
  void Watch(TPgConnection& conn, const QByteArray& sql);
  // A connection of the run is going away.
  void Forget(TPgConnection& conn);

Q_SIGNALS:
  void Finished();

private:
  void Adopt(TPgConnection& conn);
  // The worker thread: runs each work it is given until told to end. One
  // thread serves every run of this object, so the memory it took for
  // results is at hand for the next.
  void Serve();
  // On the worker thread, as the work ends: its connections are free again.
  void Release();
  void Done();
  // Waits up to CancelGraceMs for the work to end, then cuts.
  void CutAfterGrace();
  void CutConnections();

  std::thread FThread;
  std::mutex FWorkMutex;
  std::condition_variable FWake;
  std::function<void()> FWork;
  bool FQuit = false;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FCancelled{false};
  std::atomic<bool> FCut{false};
  // The worker is inside a work (FRunning also covers the wait for Done).
  std::atomic<bool> FWorking{false};
  std::atomic<qint64> FProgress{0};
  std::exception_ptr FError;
  QElapsedTimer FClock;
  std::atomic<qint64> FEndedAt{-1};
  std::mutex FMutex;
  std::vector<TPgConnection*> FConnections;
  std::vector<std::shared_ptr<pg_cancel>> FCancels;
  // The sockets of the connections the run holds, taken as each was
  // adopted, so cutting never reads a connection the worker is using.
  std::vector<std::pair<TPgConnection*, int>> FSockets;
};

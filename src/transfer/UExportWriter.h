#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class TExportFiles;

// Writes small values of an export run to their files on a thread of its
// own, while the run reads the next rows: creating a file costs more than
// receiving its value. Files are written in the order the values come, by
// the run's TExportFiles (which the run leaves alone meanwhile, not even
// changing its folder), so every rule of TExportFiles holds. What became of
// each file is handed back in the same order, for the run to count and
// report under the row's serial number.
class TExportWriter {
public:
  struct TJob {
    qint64 Serial = 0;
    QByteArray Name; // in the files' current folder
    QByteArray Value;
  };
  struct TDone {
    qint64 Serial = 0;
    QByteArray Name;
    bool Rewritten = false; // the run wrote the file before
    QString Error;          // empty when the file was written
  };

  // Values up to this size are written behind; at most this many bytes and
  // values wait at a time.
  static constexpr qsizetype MaxValueSize = 64 * 1024;
  static constexpr qsizetype MaxQueuedBytes = 4 * 1024 * 1024;
  static constexpr qsizetype MaxQueuedJobs = 256;
  // The thread is woken for this many values, not for each: a wake costs
  // about what writing a small file does.
  static constexpr qsizetype WakeAt = 32;

  explicit TExportWriter(TExportFiles& files);
  // Writes what is queued, then ends the thread.
  ~TExportWriter();
  TExportWriter(const TExportWriter&) = delete;
  TExportWriter& operator=(const TExportWriter&) = delete;

  // Starts the thread; false when the system cannot.
  bool Start();
  // Queues the value; waits while the queue is full.
  void Add(TJob job);
  // The files done since the last call, in order; with wait, only once
  // every queued value is done.
  std::vector<TDone> Take(bool wait);
  // Whether values wait or are being written.
  bool Busy() const;

private:
  void Run();
  // Wakes the thread when it waits and work is there (FLock held).
  void Wake(std::unique_lock<std::mutex>& lock);

  TExportFiles& FFiles;
  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FWork;  // a job came, or the end
  std::condition_variable FSpace; // a job was taken or done
  std::deque<TJob> FQueue;
  qsizetype FQueuedBytes = 0;
  qsizetype FPending = 0; // queued or being written
  std::vector<TDone> FDone;
  std::atomic<qsizetype> FDoneCount{0}; // FDone.size(), read without the lock
  bool FEnd = false;
  bool FIdle = false;    // the thread waits for work
  bool FWaiting = false; // the run waits for space or for the files
};

#pragma once
// The queue of batch jobs and its worker threads, which take the jobs in queue order, each running
// one at a time, and report each step through the conversion controller. The client has one
// worker; the command-line recogniser may keep several jobs in flight.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/tasks/batch_file_item.h"
#include "client/tasks/conver_ctrl.h"
#include "client/tasks/convert_task.h"

class ConvertTaskMgr {
 public:
  // Starts the workers.
  explicit ConvertTaskMgr(int workers = 1);
  // Lets the job in progress end, drops the waiting ones and stops the worker.
  ~ConvertTaskMgr();
  ConvertTaskMgr(const ConvertTaskMgr&) = delete;
  ConvertTaskMgr& operator=(const ConvertTaskMgr&) = delete;

  // Prepares the item (layout, temporary and output paths from the current output options),
  // queues a job for it and returns the job's id. Interface thread. The text goes under the first
  // name free for the picture in the output folder (own_results.h).
  int AddTask(BatchFileItem& item);
  // The same into folder, each result from the name numbered by firstCandidates in the same place
  // on (ResultNameCandidate).
  int AddTask(BatchFileItem& item, const std::wstring& folder, std::vector<int> firstCandidates);
  // Cancels a queued job that has not started; false otherwise.
  bool CancelTask(int id);
  // Queued jobs, the one in progress included.
  int PendingCount();

 private:
  int Queue(BatchFileItem& item, const std::wstring& outputPath, std::vector<int> firstCandidates);
  void WorkerLoop();
  void Process(ConvertTask& task);

  std::map<int, std::unique_ptr<ConvertTask>> m_tasks;
  int m_nextId = 0;
  int m_lastTaken = 0;
  bool m_stopping = false;
  std::mutex m_lock;
  std::condition_variable m_wakeUp;
  ConverCtrl& m_controller;
  std::vector<std::thread> m_workers;
};

// The one task manager of the client, made at start-up.
extern ConvertTaskMgr* g_convertTaskMgr;

// Where a picture's text goes under the current output options: the chosen folder, or the
// picture's own folder, and the picture's base name with ".txt".
std::wstring BatchResultPath(const std::wstring& picturePath);

// Where the temporary JPEG of an item goes: a private folder of the data folder, under a name
// made of this process and the item's number, so it is never a picture the user chose.
std::wstring TempJpegPathFor(int itemId);
// The folder of TempJpegPathFor's pictures.
std::wstring TempJpegFolder();

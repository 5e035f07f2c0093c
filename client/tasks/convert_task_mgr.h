#pragma once
// The queue of batch jobs and its worker thread, which runs one job at a time in queue order and
// reports each step through the conversion controller.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "client/tasks/batch_file_item.h"
#include "client/tasks/conver_ctrl.h"
#include "client/tasks/convert_task.h"

class ConvertTaskMgr {
 public:
  // Starts the worker.
  ConvertTaskMgr();
  // Lets the job in progress end, drops the waiting ones and stops the worker.
  ~ConvertTaskMgr();
  ConvertTaskMgr(const ConvertTaskMgr&) = delete;
  ConvertTaskMgr& operator=(const ConvertTaskMgr&) = delete;

  // Prepares the item (layout, temporary and output paths from the current output options),
  // queues a job for it and returns the job's id. Interface thread.
  int AddTask(BatchFileItem& item);
  // Cancels a queued job that has not started; false otherwise.
  bool CancelTask(int id);
  // Queued jobs, the one in progress included.
  int PendingCount();

 private:
  void WorkerLoop();
  void Process(ConvertTask& task);

  std::map<int, std::unique_ptr<ConvertTask>> m_tasks;
  int m_nextId = 0;
  bool m_stopping = false;
  std::mutex m_lock;
  std::condition_variable m_wakeUp;
  ConverCtrl& m_controller;
  std::thread m_worker;
};

// The one task manager of the client, made at start-up.
extern ConvertTaskMgr* g_convertTaskMgr;

// Output folder of batch results when they go beside their pictures: the folder of the first
// path of the batch page's latest accepted addition, with its trailing "/".
extern std::wstring batchSourceFolder;

// Where the temporary JPEG of an item goes: a private folder of the data folder, under a name
// made of this process and the item's number, so it is never a picture the user chose.
std::wstring TempJpegPathFor(int itemId);

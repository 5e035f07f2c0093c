#pragma once
// Files every replica of one database must hold alike (the cloud account, the CA and the server
// certificate, the demo account), kept as rows so that replicas on other machines get them too.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/store/sql_database.h"

struct SharedFile {
  std::string name;  // in the data folder
  mode_t mode;       // 0600 for secrets
};

// With the other replicas kept out: writes the database's copies of files into folder, runs
// make (which creates what is still missing, as a single server would), then stores the files
// the database lacks or holds older copies of. Throws std::runtime_error.
void SyncSharedFiles(SqlDatabase& db, const std::filesystem::path& folder,
                     const std::vector<SharedFile>& files, const std::function<void()>& make);

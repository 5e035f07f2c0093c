#pragma once
// The database a part of the server keeps its rows in.
#include <filesystem>
#include <memory>
#include <string>

#include "services/store/sql_database.h"

// A new connection to the shared database at url, or without one the SQLite file of this
// machine (what names it in messages). Throws std::runtime_error.
std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url,
                                          const std::filesystem::path& sqliteFile,
                                          const std::string& what);

#pragma once
// The whole server: set-up of the data folder, the HTTPS listener and every module's routes.
#include "services/app/server_options.h"

// Runs until SIGTERM or SIGINT; returns the process exit code. Expects SIGTERM and SIGINT to be
// blocked in every thread (see BlockStopSignals), so they are taken by a thread of its own.
int RunServer(const ServerOptions& options);
// Blocks SIGTERM and SIGINT in the calling thread and the threads it starts later.
void BlockStopSignals();

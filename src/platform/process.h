#pragma once

#include <string>
#include <vector>

namespace plat {

// Starts a program with an argument vector (never through a shell) and does not wait.
// argv[0] is looked up on PATH when it holds no slash. Returns the process id, or -1.
int SpawnDetached(const std::vector<std::string>& argv);

// Runs a program to its end, collecting what it writes to stdout. Returns its exit code,
// or -1 when it could not start or was killed.
int RunAndWait(const std::vector<std::string>& argv, std::string* output = nullptr);

// Whether the process with this id is alive; one killed but not yet reaped (a zombie) is not.
// This process counts as running.
bool ProcessRuns(int pid);

// Hands a document or link to the desktop's opener.
bool OpenWithDesktop(const std::string& target);

} // namespace plat

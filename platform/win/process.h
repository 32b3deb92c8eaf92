// The C run time's program start: _spawnl with _P_NOWAIT, on posix_spawn. No shell reads the
// arguments; the program inherits the current folder and the environment, and starts with
// no signal blocked or ignored. It runs on by itself: nothing waits for it, and once it ends
// a waiter of the layer reaps it, so it leaves no zombie.
#pragma once

#include <cstdint>

constexpr int _P_NOWAIT = 1;

// Starts cmdname (a path, a relative one counting from the current folder; no search of
// PATH) with the arguments arg0 ... up to a null pointer. Windows needs no execute permission
// for a program, so the owner's is given first where the file lacks it. _P_NOWAIT: the
// process id. -1 with errno: EINVAL for another mode, ENOENT for no such file, EACCES where
// it cannot be run, ENOEXEC for a file that is no program of this machine.
std::intptr_t _spawnl(int mode, const char* cmdname, const char* arg0, ...);

#pragma once

// SIGINT, SIGTERM and SIGHUP (the terminal that started it closed) end the program in order: once
// its event loop runs, they quit it and everything is taken down as at "Quit"; one that comes
// before keeps the loop from starting.
// A step of the start that waits on something outside (a file, a bus, a server) cannot hold the
// program either: a signal that comes before the loop runs ends the program at most
// `startGrace` later, by the signal's own default action, wherever the start then is.
#include <chrono>
#include <optional>

namespace platform::QuitSignals {

// Takes SIGINT, SIGTERM and SIGHUP (SIGHUP only where it is not ignored: a program started
// with nohup outlives its terminal). The descriptor returned becomes readable at each of them: the
// event loop watches it and quits. None when they cannot be taken.
std::optional<int> install(std::chrono::seconds startGrace);

// Whether one of them has come.
bool asked();

// Called just before the event loop starts: signals from then on only quit the loop. False when
// one came before: the loop is not to be started, and the program ends within the grace.
bool enterEventLoop();

} // namespace platform::QuitSignals

#pragma once
// Threads kept for work split across cores, so that a call does not pay for
// starting them each time.
#include <cstddef>
#include <functional>

// Runs `task` on this thread and on up to `helpers` kept threads at once, and
// returns once every run of it has returned. Each run must find its own share
// of the work and cope with the others having done it all. With no threads to
// be had (or while another call has them), `task` runs here alone.
void RunWithHelpers(size_t helpers, const std::function<void()>& task);

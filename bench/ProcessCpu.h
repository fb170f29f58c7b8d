#pragma once
// CPU time this process has spent, user and system, in microseconds: what the
// benchmark's loop and its reference programs are compared by.
#include <sys/resource.h>

inline double ProcessCpuUs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

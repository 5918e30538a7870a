// The processors a Linux process may use: its affinity mask (taskset, cpusets), and
// the cgroup CPU quota, which lets a container run on every core for a share of the
// time and so counts as fewer processors.
#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace {

uint32_t AffinityProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<uint32_t>(std::max(1, CPU_COUNT(&set)));
}

// The quota in processors, rounded up; 0 when there is none. cgroup v2 writes
// "QUOTA PERIOD" or "max PERIOD" in cpu.max, v1 the two numbers in two files.
double QuotaProcessors() {
  std::ifstream v2("/sys/fs/cgroup/cpu.max");
  std::string quota;
  double period = 0;
  if (v2 >> quota >> period) {
    if (quota == "max" || period <= 0) return 0;
    return std::stod(quota) / period;
  }
  std::ifstream v1_quota("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
  std::ifstream v1_period("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  double q = 0;
  if (!(v1_quota >> q) || !(v1_period >> period) || q <= 0 || period <= 0) return 0;
  return q / period;
}

}  // namespace

uint32_t UsableProcessors() {
  uint32_t processors = AffinityProcessors();
  double quota = 0;
  try {
    quota = QuotaProcessors();
  } catch (const std::exception&) {
    quota = 0;  // an unreadable quota limits nothing
  }
  if (quota > 0) processors = std::min(processors, static_cast<uint32_t>(std::max(1.0, std::ceil(quota))));
  return processors;
}

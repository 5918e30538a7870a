/*
 * Defines the single counter set that simulation and drawing share.
 */
#include "sim/frame_stats.h"

FrameStatsCounters FrameStats;

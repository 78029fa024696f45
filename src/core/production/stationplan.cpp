/*
 * Hands out writes by counting passes and drivers in flight under one mutex; each Go needs one
 * finished() to free its place.
 */
#include "stationplan.h"

StationPlan::StationPlan(int wanted)
    : wanted(wanted) {}

StationPlan::Claim StationPlan::claim() {
    std::lock_guard<std::mutex> lock(mutex);
    if (wanted > 0 && passCount >= wanted) return Claim::Done;
    // With 3 wanted, 2 passed and 1 in flight, the next claim is Busy.
    if (wanted > 0 && passCount + inFlight >= wanted) return Claim::Busy;
    ++inFlight;
    return Claim::Go;
}

void StationPlan::finished(bool passed) {
    std::lock_guard<std::mutex> lock(mutex);
    --inFlight;
    if (passed) ++passCount;
}

int StationPlan::passes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return passCount;
}

bool StationPlan::done() const {
    std::lock_guard<std::mutex> lock(mutex);
    return wanted > 0 && passCount >= wanted;
}

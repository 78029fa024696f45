#include "stationplan.h"

StationPlan::StationPlan(AddressPlan plan, int wanted, int firstNumber)
    : plan(plan)
    , wanted(wanted)
    , nextNumber(firstNumber) {}

int StationPlan::placeOf(int address) const {
    return plan.step == 0 ? 1 : (address - plan.start) / plan.step + 1;
}

StationPlan::Claim StationPlan::claim() {
    std::lock_guard<std::mutex> lock(mutex);
    if (wanted > 0 && passCount >= wanted) return {Claim::Done};
    int place = 0;
    if (!returned.empty()) {
        place = *returned.begin();
        returned.erase(returned.begin());
    } else if (wanted > 0 && nextPlace > wanted) {
        return {Claim::Busy};
    } else if (!plan.addressOf(nextPlace)) {
        return {Claim::Exhausted};
    } else {
        place = nextPlace++;
    }
    return {Claim::Taken, nextNumber++, *plan.addressOf(place)};
}

void StationPlan::giveBack(int address) {
    std::lock_guard<std::mutex> lock(mutex);
    // With a step of 0 every place has the same address; the place given back is one of them.
    returned.insert(placeOf(address));
}

void StationPlan::passed(int) {
    std::lock_guard<std::mutex> lock(mutex);
    ++passCount;
}

int StationPlan::passes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return passCount;
}

bool StationPlan::done() const {
    std::lock_guard<std::mutex> lock(mutex);
    return wanted > 0 && passCount >= wanted;
}

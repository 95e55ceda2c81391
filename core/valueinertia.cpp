// The registry of named smoothed values: registration and re-binding by name, the
// per-frame first-order lag step, and the one instance whose destruction empties it.
#include "core/valueinertia.h"
#include <cmath>

inertiaMapType TValueInertia::inertiaMap;
std::map<std::string, int> TValueInertia::nameMap;
double TValueInertia::tickSeconds = 0.0;
double TValueInertia::restThreshold = 0.0;
TValueInertia* TValueInertia::inertiaInstance = nullptr;

TValueInertia::~TValueInertia() {
    if (this == inertiaInstance) clearAll();
}

void TValueInertia::registerValue(std::string name, double smoothingTime, double target, double start,
                                  double* bound) {
    int id = -1;
    if (!name.empty()) {
        auto named = nameMap.find(name);
        if (named != nameMap.end() && inertiaMap.count(named->second)) id = named->second;
    }
    TValueInertia* item;
    if (id == -1) {
        id = inertiaMap.empty() ? 0 : inertiaMap.rbegin()->first + 1;
        item = new TValueInertia();
        inertiaMap[id] = item;
        if (!name.empty()) nameMap[name] = id;
    } else {
        item = inertiaMap[id];
    }
    item->smoothingTime = smoothingTime;
    item->bound = bound;
    // A bound value starts from whatever its variable holds now, so nothing jumps.
    item->value = bound ? *bound : start;
    item->target = target;
}

bool TValueInertia::findValue(std::string name, TValueInertia*& out) {
    auto named = nameMap.find(name);
    if (named == nameMap.end()) return false;
    auto entry = inertiaMap.find(named->second);
    if (entry == inertiaMap.end()) return false;
    out = entry->second;
    return true;
}

void TValueInertia::tickAll(double seconds) {
    tickSeconds = seconds;
    for (auto& entry : inertiaMap)
        if (entry.second) entry.second->update();
}

void TValueInertia::clearAll() {
    for (auto& entry : inertiaMap) delete entry.second;
    inertiaMap.clear();
    nameMap.clear();
}

void TValueInertia::update() {
    // A write into the bound variable since the last tick is the new target; the
    // negated comparison makes a NaN in the variable count as a change too.
    if (bound && !(*bound == value)) {
        target = *bound;
        atRest = false;
    }
    if (atRest) return;
    if (smoothingTime < 0.001) smoothingTime = 0.001;
    double t = tickSeconds / smoothingTime;
    if (t > 1.0) t = 1.0;
    value = (1.0 - t) * value + t * target;
    if (std::fabs(target - value) < restThreshold) {
        value = target;
        atRest = true;
    }
    if (bound) *bound = value;
}

TValueInertia* getInertia() {
    if (!TValueInertia::inertiaInstance) TValueInertia::inertiaInstance = new TValueInertia();
    TValueInertia::tickSeconds = 0.0;
    TValueInertia::clearAll();
    TValueInertia::restThreshold = 0.001;
    return TValueInertia::inertiaInstance;
}

void destroyInertia() {
    delete TValueInertia::inertiaInstance;
    TValueInertia::inertiaInstance = nullptr;
}

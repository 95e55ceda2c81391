// Registry of named smoothed values: a bound variable glides towards each new number
// written into it, one first-order lag step per frame.
#pragma once
#include <map>
#include <string>

class TValueInertia;
typedef std::map<int, TValueInertia*> inertiaMapType;

class TValueInertia {
public:
    TValueInertia() = default;
    ~TValueInertia();
    TValueInertia(const TValueInertia&) = delete;
    TValueInertia& operator=(const TValueInertia&) = delete;

    static void registerValue(std::string name, double smoothingTime, double target, double start, double* bound);
    static bool findValue(std::string name, TValueInertia*& out);
    static void tickAll(double seconds);
    static void clearAll();
    void update();

    double value = 0.0;
    double target = 0.0;
    double* bound = nullptr;
    double smoothingTime = 0.0;
    bool atRest = true;

    static inertiaMapType inertiaMap;
    static std::map<std::string, int> nameMap;
    static double tickSeconds;
    static double restThreshold;
    static TValueInertia* inertiaInstance;
};

// Creates the registry's instance if needed, and empties and resets the registry.
TValueInertia* getInertia();
// Destroys the registry's instance (emptying the registry) and clears the pointer.
void destroyInertia();

// The base of every scene object: its class name, a hash of it and a small kind code.
#pragma once
#include <cstdint>
#include <string>

class TgrObject {
public:
    virtual ~TgrObject() = default;
    void setClassName(std::string name);

    int classKind = 0;
    std::string className;
    uint32_t classNameHash = 0;
};

// The material base class, its shared pointer and the process-wide material numbering.
#pragma once
#include <map>
#include <memory>
#include <string>

// Each material registers its own address under a fresh id on construction and erases it on
// destruction, so a copy would clash with that entry. The defaults describe an opaque, single-pass
// material that sets no state.
class TMaterial {
public:
    TMaterial();
    virtual ~TMaterial();
    TMaterial(const TMaterial&) = delete;
    TMaterial& operator=(const TMaterial&) = delete;

    virtual bool isTransparent() { return false; }
    virtual int passCount() { return 1; }
    virtual void apply(int pass) { (void)pass; }
    virtual bool refresh() { return true; }

    int id = 0;
    std::string name;
    int textureTime = 0;
};

typedef std::shared_ptr<TMaterial> TMaterialPtr;

extern int lastMaterialId;
std::map<int, TMaterial*>& materialRegistry();

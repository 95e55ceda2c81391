// The material base class and the process-wide numbering of materials.
#include "materials/material.h"

int lastMaterialId = 0;

std::map<int, TMaterial*>& materialRegistry() {
    static std::map<int, TMaterial*> registry;
    return registry;
}

TMaterial::TMaterial() : id(++lastMaterialId) {
    materialRegistry()[id] = this;
}

TMaterial::~TMaterial() {
    materialRegistry().erase(id);
}

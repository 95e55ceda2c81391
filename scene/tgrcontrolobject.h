// A drawable scene node with owned children, several possible parents and optional geometry.
#pragma once
#include <vector>
#include "gl/glrenderable.h"
#include "scene/tgr3dgeometry.h"
#include "scene/tgrobject.h"

// Links run both ways: addChild also records this node in the child's parents, and clearChildren,
// which the destructor reaches too, deletes a child once no other node is among its parents.
class TgrControlObject : public TgrObject, public IGLRenderable {
public:
    TgrControlObject();
    ~TgrControlObject() override;
    void render(TRenderContext* context) override;
    virtual void destroyContents();
    virtual void clearChildren();
    virtual void hookE() {}
    virtual void hookF() {}
    virtual void addChild(TgrControlObject* child);
    // Edits this node's list only; the child's parents keep naming this node until removeParent
    // runs, as moveTo does next.
    virtual void removeChild(TgrControlObject* child);
    virtual void deleteChild(TgrControlObject* child);
    virtual void addParent(TgrControlObject* p);
    virtual void moveTo(TgrControlObject* p);
    virtual void removeParent(TgrControlObject* p);
    virtual void createGeometry();
    virtual void pairHook() { pairFirst(); pairSecond(); }
    virtual void pairFirst() {}
    virtual void pairSecond() {}

    std::vector<TgrControlObject*> children;
    std::vector<TgrControlObject*> parents;
    // The parent added last; once removed, the last one left in parents replaces it, or null.
    TgrControlObject* parent = nullptr;
    Tgr3dGeometryPtr geometry;
};

// A scene node: owned children drawn in order, the nodes that list it as a child, and an
// optional shared geometry. A child listed by several nodes survives until the last one
// lets it go; a node listed twice is still deleted only once.
#include "scene/tgrcontrolobject.h"
#include <algorithm>
#include <unordered_set>

TgrControlObject::TgrControlObject() { setClassName("TgrControlObject"); }

TgrControlObject::~TgrControlObject() { destroyContents(); }

void TgrControlObject::render(TRenderContext* context) {
    for (TgrControlObject* child : children) child->render(context);
}

void TgrControlObject::destroyContents() { clearChildren(); }

void TgrControlObject::clearChildren() {
    // Take the list first, so nothing done to the children can touch it while it is walked.
    std::vector<TgrControlObject*> listed;
    listed.swap(children);
    std::unordered_set<TgrControlObject*> handled;
    for (TgrControlObject* child : listed) {
        if (!child || !handled.insert(child).second) continue;
        // Sharing is judged by other parents, not by the number of entries: a child
        // listed twice here has this node twice in its parents.
        bool otherParent = std::any_of(child->parents.begin(), child->parents.end(),
                                       [this](TgrControlObject* p) { return p != this; });
        if (otherParent) {
            child->removeParent(this);
        } else {
            child->clearChildren();
            delete child;
        }
    }
}

void TgrControlObject::addChild(TgrControlObject* child) {
    children.push_back(child);
    child->addParent(this);
}

void TgrControlObject::removeChild(TgrControlObject* child) {
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

namespace {
// Removes every occurrence of `target` from the children lists of `node`'s subtree; true
// when there was one. Each node is visited once, however many parents list it.
bool unlistFromSubtree(TgrControlObject* node, TgrControlObject* target,
                       std::unordered_set<TgrControlObject*>& visited) {
    if (!visited.insert(node).second) return false;
    auto& children = node->children;
    size_t before = children.size();
    children.erase(std::remove(children.begin(), children.end(), target), children.end());
    bool found = children.size() != before;
    for (TgrControlObject* child : children)
        if (child && unlistFromSubtree(child, target, visited)) found = true;
    return found;
}
}  // namespace

void TgrControlObject::deleteChild(TgrControlObject* child) {
    if (!child) return;
    // Unlist it everywhere first, then clear and delete it once.
    std::unordered_set<TgrControlObject*> visited;
    if (!unlistFromSubtree(this, child, visited)) return;
    child->clearChildren();
    delete child;
}

void TgrControlObject::addParent(TgrControlObject* p) {
    parent = p;
    parents.push_back(p);
}

void TgrControlObject::moveTo(TgrControlObject* p) {
    if (!p) return;
    if (parent) {
        TgrControlObject* previous = parent;
        previous->removeChild(this);
        removeParent(previous);
    }
    p->addChild(this);
}

void TgrControlObject::removeParent(TgrControlObject* p) {
    parents.erase(std::remove(parents.begin(), parents.end(), p), parents.end());
    if (p == parent) parent = parents.empty() ? nullptr : parents.back();
}

void TgrControlObject::createGeometry() { geometry = std::make_shared<Tgr3dGeometry>(); }

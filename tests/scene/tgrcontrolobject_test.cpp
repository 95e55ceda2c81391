// Scene objects: class names, hashes and kinds, and the ownership rules of the node tree.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include "scene/tgrcontrolobject.h"

namespace {

// Checks how scene nodes get their class kind and hash from a name, and who deletes a node in a
// tree where one child may have several parents. The tree tests build nodes through the NodeTree
// fixture, whose CountedNode objects report their destruction into a shared multiset. Each test
// links nodes, removes a link or a parent, and then compares the two directions of the links,
// children and parents, with the destruction counts. Nodes are deleted by their last parent or,
// once unlinked, by the test itself.
TEST(TgrObject, ClassNameSetsKindAndHash) {
    struct Case {
        const char* name;
        // The start value differs from the expected kind wherever a name is recognised, so an
        // assignment is visible. Unrecognised names, including a wrong case or an extra letter,
        // must leave it alone: 9 stays 9, and SimpleProject keeps its 1.
        int startKind;
        int expectedKind;
    } cases[] = {
        {"TgrObject", 9, 0},        {"TgrControlObject", 9, 1}, {"TgrRoom", 9, 3},
        {"TgrWallGroup", 9, 4},     {"TgrWall", 9, 5},          {"TgrStraightWall", 9, 6},
        {"TgrGrabPoint", 9, 7},     {"TgrWal", 9, 9},           {"tgrwall", 9, 9},
        {"TgrWallX", 9, 9},         {"", 9, 9},                 {"SimpleProject", 1, 1},
    };
    for (const Case& c : cases) {
        TgrObject object;
        object.classKind = c.startKind;
        object.setClassName(c.name);
        EXPECT_EQ(c.expectedKind, object.classKind) << "name \"" << c.name << "\"";
        EXPECT_EQ(c.name, object.className);
    }
}

// Computes the hash independently of the class, so that longer names can be compared without fixed
// results. Both shifts read the hash as it was before the byte is mixed in, and the sums wrap
// modulo 2^32.
uint32_t referenceHash(const std::string& name) {
    uint32_t hash = 0;
    for (unsigned char byte : name) {
        // Spelling out the sign extension keeps the result the same whether plain char is signed
        // or unsigned on the platform. Byte 0xE9 is 233, and 233 - 256 gives -23, stored as
        // 0xFFFFFFE9.
        uint32_t c = byte < 128 ? byte : uint32_t(byte) - 256u;  // sign-extended
        hash ^= c + (hash << 6) + (hash >> 2) + 0x9e3779b9u;
    }
    return hash;
}

TEST(TgrObject, ClassNameHash) {
    TgrObject object;
    EXPECT_EQ(0u, object.classNameHash);
    object.setClassName("");
    EXPECT_EQ(0u, object.classNameHash);
    object.setClassName("A");
    // The hash starts at 0, so both shifted terms vanish and only the byte and the constant
    // remain.
    EXPECT_EQ(65u + 0x9e3779b9u, object.classNameHash);
    // Two bytes: the second step mixes in the shifted first result.
    uint32_t first = 65u + 0x9e3779b9u;
    object.setClassName("AB");
    EXPECT_EQ(first ^ (66u + (first << 6) + (first >> 2) + 0x9e3779b9u), object.classNameHash);
    // A byte above 127 counts as negative.
    object.setClassName("\xE9");
    EXPECT_EQ(0x9e3779b9u - 23u, object.classNameHash);
    for (const char* name : {"TgrControlObject", "SimpleProject", "caf\xC3\xA9"}) {
        object.setClassName(name);
        EXPECT_EQ(referenceHash(name), object.classNameHash) << name;
    }
}

// Counts its destructions by serial number (an address may be reused after a delete), so a
// missing or a second delete shows.
class CountedNode : public TgrControlObject {
public:
    // The multiset is borrowed, so it must outlive every node that points to it.
    CountedNode(std::multiset<int>* destroyed, int serial) : destroyed(destroyed), serial(serial) {}
    // A multiset keeps repeated serials, so a second destruction raises the count to 2 where a
    // plain set would hide it.
    ~CountedNode() override { destroyed->insert(serial); }
    std::multiset<int>* destroyed;
    int serial;
};

// Serials restart at 0 for each test because gtest builds a new fixture every time. Nodes made
// here belong to the test until a parent takes them over, and they must be gone before the
// fixture's multiset is.
class NodeTree : public ::testing::Test {
protected:
    CountedNode* make() { return new CountedNode(&destroyed, nextSerial++); }
    size_t destructions(int serial) const { return destroyed.count(serial); }
    std::multiset<int> destroyed;
    int nextSerial = 0;
};

TEST_F(NodeTree, NewNodeIsEmpty) {
    TgrControlObject node;
    EXPECT_EQ("TgrControlObject", node.className);
    EXPECT_EQ(1, node.classKind);
    EXPECT_TRUE(node.children.empty());
    EXPECT_TRUE(node.parents.empty());
    EXPECT_EQ(nullptr, node.parent);
    EXPECT_EQ(nullptr, node.geometry);
    node.render(nullptr);  // no children: nothing to draw
}

TEST_F(NodeTree, ClearingDeletesTheWholeSubtree) {
    CountedNode* root = make();
    CountedNode* child = make();
    // The serial is copied while the node is alive, because the node can't be read once the tree
    // has deleted it.
    const int childId = child->serial;
    CountedNode* grandchild = make();
    const int grandchildId = grandchild->serial;
    root->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(child, grandchild->parent);
    root->clearChildren();
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(1u, destructions(childId));
    EXPECT_EQ(1u, destructions(grandchildId));
    delete root;
    EXPECT_EQ(3u, destroyed.size()) << "root, child and grandchild, once each";
}

TEST_F(NodeTree, SharedChildSurvivesOneParent) {
    CountedNode* first = make();
    CountedNode* second = make();
    CountedNode* shared = make();
    const int sharedId = shared->serial;
    first->addChild(shared);
    second->addChild(shared);
    // The most recently added parent is the current one, which makes deleting second the case
    // where parent has to change.
    ASSERT_EQ(second, shared->parent);
    delete second;  // the destructor clears its children
    EXPECT_EQ(0u, destructions(sharedId));
    ASSERT_EQ(1u, shared->parents.size());
    EXPECT_EQ(first, shared->parents[0]);
    EXPECT_EQ(first, shared->parent) << "parent falls back to the remaining one";
    delete first;
    EXPECT_EQ(1u, destructions(sharedId)) << "the last parent deletes it";
}

TEST_F(NodeTree, ChildListedTwiceIsDeletedOnce) {
    CountedNode* root = make();
    CountedNode* twice = make();
    const int twiceId = twice->serial;
    root->addChild(twice);
    root->addChild(twice);
    // The child stands in the list twice, so deleting it once per entry would free it twice. The
    // links have to be gone before it is decided whether it has parents left.
    root->clearChildren();
    EXPECT_EQ(1u, destructions(twiceId));

    // Listed twice by one node and once by another: the other keeps it.
    CountedNode* other = make();
    CountedNode* shared = make();
    const int sharedId = shared->serial;
    root->addChild(shared);
    root->addChild(shared);
    other->addChild(shared);
    // Both of root's entries must leave the parents list of shared. If one stayed behind, the
    // later delete of other would not be seen as the last parent going.
    root->clearChildren();
    EXPECT_EQ(0u, destructions(sharedId));
    EXPECT_EQ(std::vector<TgrControlObject*>{other}, shared->parents);
    delete other;
    EXPECT_EQ(1u, destructions(sharedId));
    delete root;
}

TEST_F(NodeTree, DeleteChildSearchesTheSubtreeAndDeletesOnce) {
    CountedNode* root = make();
    CountedNode* branch = make();
    const int branchId = branch->serial;
    CountedNode* target = make();
    const int targetId = target->serial;
    CountedNode* below = make();
    const int belowId = below->serial;
    CountedNode* keeper = make();
    const int keeperId = keeper->serial;
    root->addChild(branch);
    root->addChild(target);
    root->addChild(target);
    branch->addChild(target);
    branch->addChild(keeper);
    target->addChild(below);
    // The target hangs in three places, twice under root and once under branch. Every one of these
    // entries must go while the node itself is deleted a single time, or branch would keep a
    // pointer to freed memory.
    root->deleteChild(target);
    EXPECT_EQ(1u, destructions(targetId));
    EXPECT_EQ(1u, destructions(belowId)) << "the deleted child's own children go with it";
    EXPECT_EQ(std::vector<TgrControlObject*>{branch}, root->children);
    EXPECT_EQ(std::vector<TgrControlObject*>{keeper}, branch->children);
    EXPECT_EQ(0u, destructions(keeperId));

    CountedNode* stranger = make();
    const int strangerId = stranger->serial;
    root->deleteChild(stranger);  // not in the subtree: left alone
    EXPECT_EQ(0u, destructions(strangerId));
    delete stranger;
    delete root;
    EXPECT_EQ(1u, destructions(keeperId));
    EXPECT_EQ(1u, destructions(branchId));
}

TEST_F(NodeTree, RemoveChildNeitherDeletesNorTells) {
    CountedNode* root = make();
    CountedNode* child = make();
    const int childId = child->serial;
    root->addChild(child);
    root->addChild(child);
    // One call takes out both entries of the child but leaves the child's own record of its parent
    // as it was.
    root->removeChild(child);
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(root, child->parent);
    EXPECT_EQ(0u, destructions(childId));
    // Root no longer lists the child, so its destructor does not reach it and the test has to
    // delete the child itself.
    delete root;
    EXPECT_EQ(0u, destructions(childId));
    delete child;
}

TEST_F(NodeTree, MoveToChangesTheParent) {
    CountedNode* from = make();
    CountedNode* to = make();
    CountedNode* child = make();
    const int childId = child->serial;
    from->addChild(child);

    // A null target is a no-op: the child must not be detached from its old parent first, or it
    // would end up without an owner.
    child->moveTo(nullptr);
    EXPECT_EQ(from, child->parent);
    EXPECT_EQ(std::vector<TgrControlObject*>{child}, from->children);
    EXPECT_EQ(std::vector<TgrControlObject*>{from}, child->parents);

    // A move has to update the old parent's children, the new parent's children, the child's
    // parents and its current parent. Missing one would leave two owners or none.
    child->moveTo(to);
    EXPECT_TRUE(from->children.empty());
    EXPECT_EQ(std::vector<TgrControlObject*>{child}, to->children);
    EXPECT_EQ(std::vector<TgrControlObject*>{to}, child->parents);
    EXPECT_EQ(to, child->parent);

    CountedNode* orphan = make();
    const int orphanId = orphan->serial;
    // A node without a parent can be moved too; there is simply no old link to undo.
    orphan->moveTo(from);
    EXPECT_EQ(from, orphan->parent);
    // Deleting both parents shows that ownership followed the moves: from now owns only the orphan
    // and to owns only the child.
    delete from;
    delete to;
    EXPECT_EQ(1u, destructions(childId));
    EXPECT_EQ(1u, destructions(orphanId));
}

TEST_F(NodeTree, RemoveParentFallsBackToTheLastRemaining) {
    TgrControlObject a, b, c;
    TgrControlObject node;
    node.addParent(&a);
    node.addParent(&b);
    node.addParent(&c);
    node.addParent(&b);
    // The parent b was added twice, and one call removes both entries. From a, b, c, b the list
    // shrinks to a, c, and the current parent becomes c, the last entry left, rather than a.
    node.removeParent(&b);
    EXPECT_EQ((std::vector<TgrControlObject*>{&a, &c}), node.parents);
    EXPECT_EQ(&c, node.parent);
    node.removeParent(&a);
    EXPECT_EQ(&c, node.parent) << "removing another parent keeps the current one";
    node.removeParent(&c);
    EXPECT_EQ(nullptr, node.parent);
}

TEST_F(NodeTree, CreateGeometryReplacesThePrevious) {
    TgrControlObject node;
    node.createGeometry();
    ASSERT_NE(nullptr, node.geometry);
    // The weak pointer watches the first geometry without keeping it alive.
    std::weak_ptr<Tgr3dGeometry> first = node.geometry;
    // Holding the first geometry during the second call stops its address from being reused, so
    // the inequality below really proves that a new object was made.
    Tgr3dGeometryPtr kept = node.geometry;
    node.createGeometry();
    EXPECT_NE(kept, node.geometry);
    EXPECT_TRUE(node.geometry->faces.empty());
    EXPECT_EQ("", node.geometry->className);
    EXPECT_EQ(0, node.geometry->classKind);
    // With this reference dropped, the first geometry can only survive if the node still holds it
    // somewhere.
    kept.reset();
    EXPECT_TRUE(first.expired()) << "the replaced geometry is released";
}

}  // namespace

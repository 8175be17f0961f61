// The search tree shared by the reference sets (keyed by member address) and
// the id indexes (keyed by object id): nodes of at most 20 keys, searched by
// halving, split in the middle when they overflow and refilled from a sibling
// or merged when a removal leaves them under half full. Every leaf stands at
// the same depth whatever the order of insertion, so ids that arrive in
// increasing order (the usual case) cost log n per step, and no walk recurses
// deeper than a few levels.
#ifndef RESCUE_BTREE_H
#define RESCUE_BTREE_H

#include <cstdint>

template <typename Key, typename Value>
struct RescueBTreeNode {
  static constexpr int64_t kCapacity = 20;
  int64_t keyCount;
  // One spare slot holds the overflowing key until the node splits.
  Key keys[kCapacity + 1];
  Value values[kCapacity + 1];
  // kCapacity + 2 child slots once the node is inner; child i holds the keys
  // between key i - 1 and key i. Null for a leaf.
  RescueBTreeNode** children;
};

template <typename Key, typename Value>
class RescueBTree {
 public:
  using Node = RescueBTreeNode<Key, Value>;
  static constexpr int64_t kMaxKeys = Node::kCapacity;
  static constexpr int64_t kMinKeys = kMaxKeys / 2;

  // The root node is made by the first insertion: most sets of a model stay small or empty.
  RescueBTree() : root(nullptr) {}
  ~RescueBTree() {
    if (root != nullptr) DeleteNodes(root);
  }
  RescueBTree(const RescueBTree&) = delete;
  RescueBTree& operator=(const RescueBTree&) = delete;

  // The value stored under the key, or null.
  Value* Find(Key key) const {
    Node* n = root;
    if (n == nullptr) return nullptr;
    for (;;) {
      int64_t i;
      if (Search(n, key, &i)) return &n->values[i];
      if (n->children == nullptr) return nullptr;
      n = n->children[i];
    }
  }

  // Stores the pair unless the key is present; false (and nothing stored) then.
  bool Insert(Key key, Value value) {
    Node* path[kMaxDepth];
    int64_t slot[kMaxDepth];
    int depth = 0;
    if (root == nullptr) root = NewNode();
    Node* n = root;
    int64_t i;
    for (;;) {
      if (Search(n, key, &i)) return false;
      if (n->children == nullptr) break;
      path[depth] = n;
      slot[depth] = i;
      ++depth;
      n = n->children[i];
    }
    InsertAt(n, i, key, value, nullptr);
    while (n->keyCount > kMaxKeys) {
      // Middle split: the left half stays, the middle key goes up, the right half moves out.
      const int64_t m = kMaxKeys / 2;
      Node* right = NewNode();
      right->keyCount = n->keyCount - m - 1;
      for (int64_t k = 0; k < right->keyCount; ++k) {
        right->keys[k] = n->keys[m + 1 + k];
        right->values[k] = n->values[m + 1 + k];
      }
      if (n->children != nullptr) {
        right->children = NewChildren();
        for (int64_t k = 0; k <= right->keyCount; ++k) right->children[k] = n->children[m + 1 + k];
      }
      n->keyCount = m;
      if (depth == 0) {
        Node* top = NewNode();
        top->children = NewChildren();
        top->keys[0] = n->keys[m];
        top->values[0] = n->values[m];
        top->keyCount = 1;
        top->children[0] = n;
        top->children[1] = right;
        root = top;
        break;
      }
      --depth;
      InsertAt(path[depth], slot[depth], n->keys[m], n->values[m], right);
      n = path[depth];
    }
    return true;
  }

  // Removes the key; false when it is absent. The removed value goes to *removed when given.
  bool Remove(Key key, Value* removed) {
    Node* path[kMaxDepth];
    int64_t slot[kMaxDepth];
    int depth = 0;
    Node* n = root;
    if (n == nullptr) return false;
    int64_t i;
    for (;;) {
      if (Search(n, key, &i)) break;
      if (n->children == nullptr) return false;
      path[depth] = n;
      slot[depth] = i;
      ++depth;
      n = n->children[i];
    }
    if (removed != nullptr) *removed = n->values[i];
    if (n->children != nullptr) {
      // An inner key is replaced by the next smaller key, the last of its left subtree's leaves.
      Node* target = n;
      path[depth] = n;
      slot[depth] = i;
      ++depth;
      n = n->children[i];
      while (n->children != nullptr) {
        path[depth] = n;
        slot[depth] = n->keyCount;
        ++depth;
        n = n->children[n->keyCount];
      }
      target->keys[i] = n->keys[n->keyCount - 1];
      target->values[i] = n->values[n->keyCount - 1];
      --n->keyCount;
    } else {
      RemoveAt(n, i, false);
    }
    while (depth > 0 && n->keyCount < kMinKeys) {
      --depth;
      Node* p = path[depth];
      int64_t c = slot[depth];
      Node* left = c > 0 ? p->children[c - 1] : nullptr;
      Node* right = c < p->keyCount ? p->children[c + 1] : nullptr;
      if (left != nullptr && left->keyCount > kMinKeys) {
        TakeFromLeft(p, c);
        break;
      }
      if (right != nullptr && right->keyCount > kMinKeys) {
        TakeFromRight(p, c);
        break;
      }
      Merge(p, left != nullptr ? c - 1 : c);
      n = p;
    }
    if (root->keyCount == 0 && root->children != nullptr) {
      Node* old = root;
      root = old->children[0];
      delete[] old->children;
      delete old;
    }
    return true;
  }

  // Levels from the root to the leaves (1 for a lone leaf).
  int64_t Depth() const {
    if (root == nullptr) return 0;
    int64_t d = 1;
    for (Node* n = root; n->children != nullptr; n = n->children[0]) ++d;
    return d;
  }

  // Key order, node fill and leaf depth hold throughout (a check for tests).
  bool IsValid() const {
    if (root == nullptr) return true;
    int64_t leafDepth = -1;
    return Check(root, 1, &leafDepth, nullptr, nullptr);
  }

 private:
  static constexpr int kMaxDepth = 64;
  Node* root;

  static Node* NewNode() {
    Node* n = new Node;
    n->keyCount = 0;
    n->children = nullptr;
    return n;
  }
  static Node** NewChildren() { return new Node*[kMaxKeys + 2]; }

  static void DeleteNodes(Node* n) {
    if (n->children != nullptr) {
      for (int64_t k = 0; k <= n->keyCount; ++k) DeleteNodes(n->children[k]);
      delete[] n->children;
    }
    delete n;
  }

  // Halving search: true with the key's position, or false with the number of smaller keys.
  static bool Search(const Node* n, Key key, int64_t* index) {
    int64_t lo = -1, hi = n->keyCount;
    while (hi - lo > 1) {
      int64_t mid = (lo + hi) / 2;
      if (key == n->keys[mid]) {
        *index = mid;
        return true;
      }
      if (key < n->keys[mid]) hi = mid;
      else lo = mid;
    }
    *index = hi;
    return false;
  }

  // Key, value and (in an inner node) the child right of them go in at position i.
  static void InsertAt(Node* n, int64_t i, Key key, Value value, Node* rightChild) {
    for (int64_t k = n->keyCount; k > i; --k) {
      n->keys[k] = n->keys[k - 1];
      n->values[k] = n->values[k - 1];
    }
    n->keys[i] = key;
    n->values[i] = value;
    if (rightChild != nullptr) {
      for (int64_t k = n->keyCount + 1; k > i + 1; --k) n->children[k] = n->children[k - 1];
      n->children[i + 1] = rightChild;
    }
    ++n->keyCount;
  }

  // Drops key i and, when asked, the child right of it.
  static void RemoveAt(Node* n, int64_t i, bool withRightChild) {
    for (int64_t k = i; k + 1 < n->keyCount; ++k) {
      n->keys[k] = n->keys[k + 1];
      n->values[k] = n->values[k + 1];
    }
    if (withRightChild)
      for (int64_t k = i + 1; k < n->keyCount; ++k) n->children[k] = n->children[k + 1];
    --n->keyCount;
  }

  // Child c of p borrows through p from its left sibling.
  static void TakeFromLeft(Node* p, int64_t c) {
    Node* n = p->children[c];
    Node* left = p->children[c - 1];
    for (int64_t k = n->keyCount; k > 0; --k) {
      n->keys[k] = n->keys[k - 1];
      n->values[k] = n->values[k - 1];
    }
    n->keys[0] = p->keys[c - 1];
    n->values[0] = p->values[c - 1];
    if (n->children != nullptr) {
      for (int64_t k = n->keyCount + 1; k > 0; --k) n->children[k] = n->children[k - 1];
      n->children[0] = left->children[left->keyCount];
    }
    ++n->keyCount;
    p->keys[c - 1] = left->keys[left->keyCount - 1];
    p->values[c - 1] = left->values[left->keyCount - 1];
    --left->keyCount;
  }

  // Child c of p borrows through p from its right sibling.
  static void TakeFromRight(Node* p, int64_t c) {
    Node* n = p->children[c];
    Node* right = p->children[c + 1];
    n->keys[n->keyCount] = p->keys[c];
    n->values[n->keyCount] = p->values[c];
    if (n->children != nullptr) n->children[n->keyCount + 1] = right->children[0];
    ++n->keyCount;
    p->keys[c] = right->keys[0];
    p->values[c] = right->values[0];
    if (right->children != nullptr)
      for (int64_t k = 0; k < right->keyCount; ++k) right->children[k] = right->children[k + 1];
    RemoveAt(right, 0, false);
  }

  // Children k and k + 1 of p become one node around p's key k.
  static void Merge(Node* p, int64_t k) {
    Node* left = p->children[k];
    Node* right = p->children[k + 1];
    left->keys[left->keyCount] = p->keys[k];
    left->values[left->keyCount] = p->values[k];
    for (int64_t j = 0; j < right->keyCount; ++j) {
      left->keys[left->keyCount + 1 + j] = right->keys[j];
      left->values[left->keyCount + 1 + j] = right->values[j];
    }
    if (left->children != nullptr)
      for (int64_t j = 0; j <= right->keyCount; ++j) left->children[left->keyCount + 1 + j] = right->children[j];
    left->keyCount += 1 + right->keyCount;
    delete[] right->children;
    delete right;
    RemoveAt(p, k, true);
  }

  bool Check(const Node* n, int64_t depth, int64_t* leafDepth, const Key* low, const Key* high) const {
    if (n->keyCount > kMaxKeys) return false;
    if (n != root && n->keyCount < kMinKeys) return false;
    for (int64_t k = 0; k < n->keyCount; ++k) {
      if (k > 0 && !(n->keys[k - 1] < n->keys[k])) return false;
      if (low != nullptr && !(*low < n->keys[k])) return false;
      if (high != nullptr && !(n->keys[k] < *high)) return false;
    }
    if (n->children == nullptr) {
      if (*leafDepth < 0) *leafDepth = depth;
      return *leafDepth == depth;
    }
    if (n->keyCount == 0) return false;
    for (int64_t k = 0; k <= n->keyCount; ++k) {
      const Key* lo = k > 0 ? &n->keys[k - 1] : low;
      const Key* hi = k < n->keyCount ? &n->keys[k] : high;
      if (!Check(n->children[k], depth + 1, leafDepth, lo, hi)) return false;
    }
    return true;
  }
};

#endif

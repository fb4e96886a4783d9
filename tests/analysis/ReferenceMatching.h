/*
 * Computes a maximum weight matching of an undirected graph entirely in the constructor, which
 * repeats augmentations until none is left to gain; reading the result out changes nothing. Each
 * augmentation grows alternating trees from all unmatched outermost nodes and blossoms at once,
 * along edges whose Delta is 0, and shifts the labels when no such edge is left. A tight edge
 * extends a tree, closes an odd cycle that is folded into a blossom, or joins two trees, which
 * flips the matching along the path. Labels, mates and blossoms carry over between augmentations;
 * sides, slacks and the queue start afresh. Index 0 means none.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

// A maximum weight matching of a general graph on a dense table of weights, written apart from
// the program's to check it: Edmonds' blossoms with dual labels, O(n^3). Nodes 1 to n inside,
// blossoms n + 1 to 2n; weights are doubled in the labels so that every label stays integer.
class ReferenceMatching
{
public:
    // intWeights[u][v] = intWeights[v][u] > 0 for an edge of u and v, 0 for none.
    explicit ReferenceMatching(const std::vector<std::vector<int64_t>>& intWeights)
        : n(static_cast<int>(intWeights.size())), m(2 * n + 1)
    {
        // Every entry names its own ends, because Delta and SetMate take the ends from the entry.
        // The entries of a blossom are later overwritten with copies of its children's edges, so
        // there the ends are nodes inside.
        table.assign(static_cast<size_t>(m) * static_cast<size_t>(m), Edge{});
        for (int u = 1; u <= m - 1; ++u)
            for (int v = 1; v <= m - 1; ++v)
                At(u, v) = {u, v, 0};
        int64_t intMost = 0;
        for (int u = 1; u <= n; ++u)
            for (int v = 1; v <= n; ++v) {
                At(u, v).w = u == v ? 0 : intWeights[Ix(u - 1)][Ix(v - 1)];
                intMost = std::max(intMost, At(u, v).w);
            }
        label.assign(Ix(m), 0);
        mate.assign(Ix(m), 0);
        slack.assign(Ix(m), 0);
        top.assign(Ix(m), 0);
        parent.assign(Ix(m), 0);
        side.assign(Ix(m), -1);
        seen.assign(Ix(m), 0);
        flower.assign(Ix(m), {});
        flowerFrom.assign(Ix(m) * Ix(n + 1), 0);
        blossoms = n;
        for (int u = 0; u <= n; ++u)
            top[Ix(u)] = u;
        for (int u = 1; u <= n; ++u) {
            From(u, u) = u;
            // Equal labels at the heaviest weight keep every Delta at 0 or more from the start:
            // with a heaviest edge of 10, an edge of 7 has 10 + 10 - 14 = 6 and the edge of 10 has
            // 0, so it can be used at once.
            label[Ix(u)] = intMost;
        }
        while (Augment()) {
        }
    }

    // Per node (0 to n - 1), the node matched to it, or -1.
    std::vector<int> Mates() const
    {
        std::vector<int> r(Ix(n), -1);
        for (int u = 1; u <= n; ++u)
            if (mate[Ix(u)] != 0)
                r[Ix(u - 1)] = mate[Ix(u)] - 1;
        return r;
    }

private:
    struct Edge {
        int u = 0, v = 0;
        int64_t w = 0;
    };

    static size_t Ix(int i) { return static_cast<size_t>(i); }
    Edge& At(int u, int v) { return table[Ix(u) * Ix(m) + Ix(v)]; }
    int& From(int b, int x) { return flowerFrom[Ix(b) * Ix(n + 1) + Ix(x)]; }

    // Zero means the edge is tight. Blossom labels are left out of the sum, so the value holds
    // only for an edge between two different outermost nodes or blossoms.
    int64_t Delta(const Edge& e) const
    {
        return label[Ix(e.u)] + label[Ix(e.v)] - table[Ix(e.u) * Ix(m) + Ix(e.v)].w * 2;
    }

    void UpdateSlack(int u, int x)
    {
        if (slack[Ix(x)] == 0 || Delta(At(u, x)) < Delta(At(slack[Ix(x)], x)))
            slack[Ix(x)] = u;
    }

    // Rebuilds the slack of x from nothing, over nodes on the even side outside x; needed when x
    // has just been formed or released and no earlier slack applies.
    void SetSlack(int x)
    {
        slack[Ix(x)] = 0;
        for (int u = 1; u <= n; ++u)
            if (At(u, x).w > 0 && top[Ix(u)] != x && side[Ix(top[Ix(u)])] == 0)
                UpdateSlack(u, x);
    }

    // The queue holds nodes only, so a blossom is queued as the nodes nested in it.
    void Push(int x)
    {
        if (x <= n)
            queue.push_back(x);
        else
            for (int y : flower[Ix(x)])
                Push(y);
    }

    void SetTop(int x, int b)
    {
        top[Ix(x)] = b;
        if (x > n)
            for (int y : flower[Ix(x)])
                SetTop(y, b);
    }

    // Gives the even distance from the base, at position 0, to child xr. An odd position is turned
    // even by walking the cycle the other way: in a cycle of 5, position 3 becomes 5 - 3 = 2. The
    // base stays in front.
    int EvenPosition(int b, int xr)
    {
        std::vector<int>& f = flower[Ix(b)];
        const int pr = static_cast<int>(std::find(f.begin(), f.end(), xr) - f.begin());
        if (pr % 2 == 1) {
            std::reverse(f.begin() + 1, f.end());
            return static_cast<int>(f.size()) - pr;
        }
        return pr;
    }

    void SetMate(int u, int v)
    {
        mate[Ix(u)] = At(u, v).v;
        if (u <= n)
            return;
        const Edge e = At(u, v);
        const int xr = From(u, e.u);
        const int pr = EvenPosition(u, xr);
        std::vector<int>& f = flower[Ix(u)];
        // Pairs the children 0-1, 2-3 and so on up to pr, which leaves xr free to be matched
        // outwards. The rotation below then makes xr the new base, as the other methods expect the
        // base in front.
        for (int i = 0; i < pr; ++i)
            SetMate(f[Ix(i)], f[Ix(i ^ 1)]);
        SetMate(xr, v);
        std::rotate(f.begin(), f.begin() + pr, f.end());
    }

    void AugmentPath(int u, int v)
    {
        while (true) {
            // The old mate has to be read before SetMate overwrites it; it leads on to the next
            // pair towards the root. At the root it is 0, and top[0] is 0, which ends the walk.
            const int xnv = top[Ix(mate[Ix(u)])];
            SetMate(u, v);
            if (xnv == 0)
                return;
            SetMate(xnv, top[Ix(parent[Ix(xnv)])]);
            u = top[Ix(parent[Ix(xnv)])];
            v = xnv;
        }
    }

    // Climbs from both ends in turn, two tree levels a step, until one meets a mark of the other.
    // A new stamp for each call saves clearing the marks. Returns 0 where the ends lie in
    // different trees.
    int CommonAncestor(int u, int v)
    {
        for (++stamp; u != 0 || v != 0; std::swap(u, v)) {
            if (u == 0)
                continue;
            if (seen[Ix(u)] == stamp)
                return u;
            seen[Ix(u)] = stamp;
            u = top[Ix(mate[Ix(u)])];
            if (u != 0)
                u = top[Ix(parent[Ix(u)])];
        }
        return 0;
    }

    void AddBlossom(int u, int lca, int v)
    {
        // An index freed by ExpandBlossom, with top 0, is taken again before a new one is opened.
        int b = n + 1;
        while (b <= blossoms && top[Ix(b)] != 0)
            ++b;
        if (b > blossoms)
            ++blossoms;
        label[Ix(b)] = 0;
        side[Ix(b)] = 0;
        mate[Ix(b)] = mate[Ix(lca)];
        std::vector<int>& f = flower[Ix(b)];
        f.clear();
        f.push_back(lca);
        for (int x = u, y; x != lca; x = top[Ix(parent[Ix(y)])]) {
            f.push_back(x);
            f.push_back(y = top[Ix(mate[Ix(x)])]);
            // The odd members become even inside the blossom, so their nodes have to be scanned
            // now; the even ones were queued when they joined the tree.
            Push(y);
        }
        // The climb from u ran towards the base; reversing it makes the list run from the base
        // down to u and then from v back up, in cycle order.
        std::reverse(f.begin() + 1, f.end());
        for (int x = v, y; x != lca; x = top[Ix(parent[Ix(y)])]) {
            f.push_back(x);
            f.push_back(y = top[Ix(mate[Ix(x)])]);
            Push(y);
        }
        SetTop(b, b);
        for (int x = 1; x <= blossoms; ++x)
            At(b, x).w = At(x, b).w = 0;
        for (int x = 1; x <= n; ++x)
            From(b, x) = 0;
        for (int xs : f) {
            // Keeps, towards each x, the child's edge with the smallest Delta, in both directions
            // of the table.
            for (int x = 1; x <= blossoms; ++x)
                if (At(b, x).w == 0 || Delta(At(xs, x)) < Delta(At(b, x))) {
                    At(b, x) = At(xs, x);
                    At(x, b) = At(x, xs);
                }
            for (int x = 1; x <= n; ++x)
                if (From(xs, x) != 0)
                    From(b, x) = xs;
        }
        SetSlack(b);
    }

    // Opens an odd blossom whose label has reached 0. With five children entered at position 2,
    // children 0 and 2 become odd and 1 even, while 3 and 4 leave the trees and may be reached
    // again.
    void ExpandBlossom(int b)
    {
        for (int x : flower[Ix(b)])
            SetTop(x, x);
        const int xr = From(b, At(b, parent[Ix(b)]).u);
        const int pr = EvenPosition(b, xr);
        const std::vector<int>& f = flower[Ix(b)];
        for (int i = 0; i < pr; i += 2) {
            const int xs = f[Ix(i)], xns = f[Ix(i + 1)];
            parent[Ix(xs)] = At(xns, xs).u;
            side[Ix(xs)] = 1;
            side[Ix(xns)] = 0;
            slack[Ix(xs)] = 0;
            SetSlack(xns);
            Push(xns);
        }
        side[Ix(xr)] = 1;
        parent[Ix(xr)] = parent[Ix(b)];
        for (size_t i = Ix(pr + 1); i < f.size(); ++i) {
            side[Ix(f[i])] = -1;
            SetSlack(f[i]);
        }
        top[Ix(b)] = 0;
    }

    // True where the edge completed an augmenting path.
    bool OnTightEdge(const Edge& e)
    {
        const int u = top[Ix(e.u)], v = top[Ix(e.v)];
        // An unreached v is always matched, since every unmatched one started as a root; it joins
        // as odd and its mate as even.
        if (side[Ix(v)] == -1) {
            parent[Ix(v)] = e.u;
            side[Ix(v)] = 1;
            const int nu = top[Ix(mate[Ix(v)])];
            slack[Ix(v)] = slack[Ix(nu)] = 0;
            side[Ix(nu)] = 0;
            Push(nu);
        } else if (side[Ix(v)] == 0) {
            const int lca = CommonAncestor(u, v);
            // Two trees: each side is flipped from the edge back to its own root.
            if (lca == 0) {
                AugmentPath(u, v);
                AugmentPath(v, u);
                return true;
            }
            AddBlossom(u, lca, v);
        }
        return false;
    }

    // One augmentation; false once the labels show no heavier matching.
    bool Augment()
    {
        std::fill(side.begin() + 1, side.begin() + blossoms + 1, -1);
        std::fill(slack.begin() + 1, slack.begin() + blossoms + 1, 0);
        queue.clear();
        for (int x = 1; x <= blossoms; ++x)
            if (top[Ix(x)] == x && mate[Ix(x)] == 0) {
                parent[Ix(x)] = 0;
                side[Ix(x)] = 0;
                Push(x);
            }
        if (queue.empty())
            return false;
        while (true) {
            while (!queue.empty()) {
                const int u = queue.front();
                queue.pop_front();
                if (side[Ix(top[Ix(u)])] == 1)
                    continue;
                for (int v = 1; v <= n; ++v)
                    if (At(u, v).w > 0 && top[Ix(u)] != top[Ix(v)]) {
                        if (Delta(At(u, v)) == 0) {
                            if (OnTightEdge(At(u, v)))
                                return true;
                        } else {
                            UpdateSlack(u, top[Ix(v)]);
                        }
                    }
            }
            // The labels may move by d only until the first limit: an odd blossom's label reaching
            // 0, or an edge becoming tight. Between two even sides both labels fall, so Delta
            // shrinks by 2d and half of it is the limit.
            int64_t d = std::numeric_limits<int64_t>::max();
            for (int b = n + 1; b <= blossoms; ++b)
                if (top[Ix(b)] == b && side[Ix(b)] == 1)
                    d = std::min(d, label[Ix(b)] / 2);
            for (int x = 1; x <= blossoms; ++x)
                if (top[Ix(x)] == x && slack[Ix(x)] != 0) {
                    if (side[Ix(x)] == -1)
                        d = std::min(d, Delta(At(slack[Ix(x)], x)));
                    else if (side[Ix(x)] == 0)
                        d = std::min(d, Delta(At(slack[Ix(x)], x)) / 2);
                }
            // An even node's label reaching 0 first: no heavier matching is left.
            for (int u = 1; u <= n; ++u)
                if (side[Ix(top[Ix(u)])] == 0 && label[Ix(u)] <= d)
                    return false;
            for (int u = 1; u <= n; ++u) {
                if (side[Ix(top[Ix(u)])] == 0) {
                    label[Ix(u)] -= d;
                } else if (side[Ix(top[Ix(u)])] == 1) {
                    label[Ix(u)] += d;
                }
            }
            // Blossom labels move by twice d against their nodes, which balances the change at
            // both ends of the edges inside.
            for (int b = n + 1; b <= blossoms; ++b)
                if (top[Ix(b)] == b) {
                    if (side[Ix(b)] == 0)
                        label[Ix(b)] += d * 2;
                    else if (side[Ix(b)] == 1)
                        label[Ix(b)] -= d * 2;
                }
            queue.clear();
            // Tight edges found through the slacks are followed first; only then are odd blossoms
            // at label 0 opened.
            for (int x = 1; x <= blossoms; ++x)
                if (top[Ix(x)] == x && slack[Ix(x)] != 0 && top[Ix(slack[Ix(x)])] != x &&
                    Delta(At(slack[Ix(x)], x)) == 0)
                    if (OnTightEdge(At(slack[Ix(x)], x)))
                        return true;
            for (int b = n + 1; b <= blossoms; ++b)
                if (top[Ix(b)] == b && side[Ix(b)] == 1 && label[Ix(b)] == 0)
                    ExpandBlossom(b);
        }
    }

    // Declared in this order because m is initialised from n.
    int n, m;
    int blossoms = 0; // the highest index in use
    int stamp = 0;
    std::vector<Edge> table;
    std::vector<int64_t> label;
    // mate and parent hold nodes, also for a blossom, and go through top to find the outermost
    // one. side is -1 for unreached, 0 for even and 1 for odd.
    std::vector<int> mate, slack, top, parent, side, seen, flowerFrom;
    std::vector<std::vector<int>> flower;
    std::deque<int> queue;
};

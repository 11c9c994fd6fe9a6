/*
 * Finds a route between two cells with A* and returns it as cell indices; world and grid positions
 * are turned into indices first. The manager runs the loop, while the shared helper holds the
 * heap, the open and closed marks and the node storage. A search must begin with InitHelp, which
 * resets all of these, so starting a second one would ruin a search in progress. The loop takes
 * the cheapest node, opens its unmarked neighbours with that node as parent, then closes it. The
 * path is read off the parent chain at the end.
 */
#include "framework/gridmap/astar.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "engine/core/application.h"

namespace Game::GridMapSystem {

using Engine::Vector3;
using Engine::Vector3Int;

namespace {
float Distance(const Vector3Int& a, const Vector3Int& b) { return (a - b).Magnitude(); }
}  // namespace

// ---- node

AStarNode::AStarNode(int cellIndex) : nCellIndex(cellIndex) {
    const CellHandler& cells = CellHandler::Instance();
    structInfo = cells.IndexToStruct(cellIndex);
    gridPos = cells.IndexToPos(cellIndex);
}

std::string AStarNode::ToString() const { return fmt::format("{}:{}", nCellIndex, fAllCostCrossThisNode); }

// ---- helper

AStarHelp::AStarHelp() : minOpenHeap(capacity) {}

void AStarHelp::InitHelp() {
    if (minOpenHeap.Capacity() != capacity) minOpenHeap = MinHeap<AStarNode*>(capacity);
    minOpenHeap.Clear();
    const CellHandler& cells = CellHandler::Instance();
    const std::size_t cellCount = static_cast<std::size_t>(std::max(0, cells.width() * cells.height()));
    // Each search takes the next band of four stamp values; older stamps read as unmarked.
    if (m_stamp.size() != cellCount || m_generation >= std::numeric_limits<uint32_t>::max() - 8) {
        // Covers a changed grid size and a generation close to the uint32_t limit. Zero reads as
        // unmarked, since the generation is at least 4 while a search runs.
        m_stamp.assign(cellCount, 0);
        m_generation = 0;
    }
    // The first search gets generation 4, so open is stored as 5 and closed as 6. The next gets 8,
    // and as Mark needs a stamp above the generation, the old 5 and 6 count as unmarked without
    // clearing the array.
    m_generation += 4;
    m_offGrid.clear();
    m_openCount = 0;
    m_closeCount = 0;
    m_used = 0;
}

uint8_t AStarHelp::OffGridMark(int cellIndex) const {
    for (const auto& [index, mark] : m_offGrid)
        if (index == cellIndex) return mark;
    return kNone;
}

void AStarHelp::SetOffGridMark(int cellIndex, uint8_t mark) {
    for (auto& entry : m_offGrid)
        if (entry.first == cellIndex) {
            entry.second = mark;
            return;
        }
    m_offGrid.emplace_back(cellIndex, mark);
}

AStarNode* AStarHelp::NewNode(int cellIndex) {
    const CellHandler& cells = CellHandler::Instance();
    return NewNode(cellIndex, cells.IndexToStruct(cellIndex), cells.IndexToPos(cellIndex));
}

AStarNode* AStarHelp::NewNode(int cellIndex, const StructIndexToRowAndColumn& structInfo, const Vector3Int& gridPos) {
    // Chunks are separate arrays, so growing m_chunks moves only the owning pointers and
    // parentNode links stay valid. With 1024 nodes used, the next one goes to chunk 1, slot 0.
    if (m_used == m_chunks.size() * kChunk) m_chunks.push_back(std::make_unique<AStarNode[]>(kChunk));
    AStarNode* node = &m_chunks[m_used / kChunk][m_used % kChunk];
    ++m_used;
    // Slots are reused between searches, so each field is set again; a leftover parentNode would
    // join an old chain to the new path.
    node->fCostToStart = 0.0f;
    node->fAllCostCrossThisNode = 1.0f;
    node->parentNode = nullptr;
    node->nCellIndex = cellIndex;
    node->structInfo = structInfo;
    node->gridPos = gridPos;
    return node;
}

AStarNode* AStarHelp::GetFirstNode() const {
    const auto* top = minOpenHeap.GetMinItem();
    return top ? *top : nullptr;
}

void AStarHelp::DeletFirstNode() {
    AStarNode* first = GetFirstNode();
    if (!first) return;
    minOpenHeap.DeteleMinItem();
    // The mark goes back to none, not to closed, so the caller has to close the node itself or its
    // cell could be opened again.
    if (Mark(first->nCellIndex) == kOpen) {
        SetMark(first->nCellIndex, kNone);
        --m_openCount;
    }
}

void AStarHelp::PushOpenAStarNode(AStarNode* node) {
    minOpenHeap.AddItem(node);
    // The counts follow the marks, not the heap: a cell that is already open leaves m_openCount
    // alone, and a closed one moves from one count to the other.
    const uint8_t was = Mark(node->nCellIndex);
    if (was == kOpen) return;
    if (was == kClosed) --m_closeCount;
    SetMark(node->nCellIndex, kOpen);
    ++m_openCount;
}

void AStarHelp::PushCloseAStarNode(AStarNode* node) {
    const uint8_t was = Mark(node->nCellIndex);
    if (was == kClosed) return;
    if (was == kOpen) --m_openCount;
    SetMark(node->nCellIndex, kClosed);
    ++m_closeCount;
}

std::vector<int> AStarHelp::GetNeibourList(const AStarNode* node, int endCellIndex) const {
    return node->structInfo.GetAroundStruct(3, endCellIndex);
}

float AStarHelp::GetCostBetween2Node(const AStarNode* a, const AStarNode* b) const {
    const CellHandler& cells = CellHandler::Instance();
    return Distance(cells.IndexToPos(a->nCellIndex), cells.IndexToPos(b->nCellIndex));
}

bool AStarHelp::BOnStuck(int targetIndex) const {
    const CellHandler& cells = CellHandler::Instance();
    bool any = false;
    cells.IndexToStruct(targetIndex).ForEachAround(cells, 3, 0, [&](int) { any = true; });
    return !any;
}

std::vector<int> AStarHelp::FilterAStarPath(const std::vector<int>& path) const {
    // One cell gives last = 0, which c, starting at 1, would never meet; an empty path has no
    // path[0].
    if (path.size() <= 1) return path;
    const CellHandler& cells = CellHandler::Instance();
    const std::size_t last = path.size() - 1;
    auto pos = [&](std::size_t i) { return static_cast<Vector3>(cells.IndexToPos(path[i])); };
    std::vector<int> out{path[0]};
    std::size_t s = 0;
    for (;;) {
        std::size_t c = s + 1;
        for (;; ++c) {
            if (c == last) {
                out.push_back(path[c]);
                return out;
            }
            // s is the last kept cell and c the candidate; c is below last here, so c + 1 is in
            // range. Ten cells in a straight line, 0 to 9, keep 0, 4, 8 and 9. A bend of more than
            // 20 degrees seen from s keeps c early, and the cell before the last is kept in any
            // case.
            const float angle = Vector3::Angle(pos(c) - pos(s), pos(c + 1) - pos(s));
            if (angle > 20.0f || c + 1 == last || c == s + 4) break;
        }
        out.push_back(path[c]);
        s = c;
    }
}

float AStarHelp::VectorAngle(const Vector3& from, const Vector3& to) const {
    const float angle = Vector3::Angle(from, to);
    // From (1, 0, 0) to (0, 1, 0) the cross product's z is 1, so the result is -90; swapping the
    // two gives 90.
    return Vector3::Cross(from, to).z > 0.0f ? -angle : angle;
}

// ---- manager

Engine::SceneObject* AstarMgr::GetPlayer(std::string_view name) const { return Engine::SceneObject::Find(name); }

std::optional<AStarPath> AstarMgr::GetAStarPathBetween2GirdPos(const Vector3Int& v3cStartGidPos,
                                                               const Vector3Int& v3cEndGidPos, bool bGetPartPath) const {
    const CellHandler& cells = CellHandler::Instance();
    return GetAStarPathBetween2CellIndex(cells.PosToIndex(v3cStartGidPos.x, v3cStartGidPos.y),
                                         cells.PosToIndex(v3cEndGidPos.x, v3cEndGidPos.y), bGetPartPath);
}

std::optional<AStarPath> AstarMgr::GetAStarPathBetween2WorldPos(const Vector3& startWorldPos, const Vector3& endWorldPos,
                                                                bool bGetPartPath) const {
    const CellHandler& cells = CellHandler::Instance();
    return GetAStarPathBetween2GirdPos(cells.WorldToGridMap(startWorldPos), cells.WorldToGridMap(endWorldPos),
                                       bGetPartPath);
}

std::optional<AStarPath> AstarMgr::GetAStarPathBetween2CellIndex(int startCellIndex, int endCellIndex,
                                                                 bool bGetPartPath) const {
    // Without partial paths the search runs backwards, so the parent chain of the reached
    // node already reads from start to end.
    const int origin = bGetPartPath ? startCellIndex : endCellIndex;
    const int goal = bGetPartPath ? endCellIndex : startCellIndex;
    const CellHandler& cells = CellHandler::Instance();
    AStarHelp& help = AStarHelp::Instance();
    help.InitHelp();
    const Vector3Int goalPos = cells.IndexToPos(goal);
    const int w = cells.width();
    const Vector3Int& corner = cells.position();
    help.PushOpenAStarNode(help.NewNode(origin));
    while (help.minOpenHeap.GetLength() > 0) {
        // This comes before the goal test, so 4000 closed cells end the search without a path even
        // if the goal is next in the heap. A partial path is therefore taken one step earlier, at
        // 3999.
        if (help.m_closeCount >= AStarHelp::kMaxCloseCount) return std::nullopt;
        AStarNode* n = *help.minOpenHeap.GetMinItem();
        if (n->nCellIndex == goal || (bGetPartPath && help.m_closeCount == AStarHelp::kMaxCloseCount - 1))
            return GetAStarPathByNode(n, bGetPartPath);
        help.DeletFirstNode();
        n->structInfo.ForEachAround(cells, 3, goal, [&](int k, int di, int dj) {
            if (help.Mark(k) != AStarHelp::kNone) return;  // an open node's cost is never improved
            AStarNode* m = nullptr;
            if (cells.CheckIndexBLegal(k)) {
                // Row and column from the step, without dividing; a step past a side edge
                // lands in the neighbouring row.
                int row = n->structInfo.nRow + di, column = n->structInfo.nColumn + dj;
                // With width 10, row 2 and column 9 plus one column gives column 10, which becomes
                // row 3, column 0. The distance from n is then about 9.06 and not 1, and the step
                // is charged that much.
                if (column < 0) column += w, --row;
                else if (column >= w) column -= w, ++row;
                m = help.NewNode(k, StructIndexToRowAndColumn(row, column, w), {corner.x + column, corner.y + row, 0});
            } else {
                m = help.NewNode(k);  // the goal off the grid
            }
            m->fCostToStart = n->fCostToStart + Distance(n->gridPos, m->gridPos);
            m->parentNode = n;
            m->fAllCostCrossThisNode = m->fCostToStart + Distance(m->gridPos, goalPos);
            help.PushOpenAStarNode(m);
        });
        help.PushCloseAStarNode(n);
    }
    // Running out of open nodes gives no path, even when a partial one was asked for.
    return std::nullopt;
}

AStarPath AstarMgr::GetAStarPathByNode(const AStarNode* node, bool bGetPartPath) const {
    std::size_t length = 0;
    // The first walk only counts, so one reserve fits the whole path. A forward search over 3, 4,
    // 5 ends at node 5, whose chain reads 5, 4, 3 and needs the reversal below.
    for (const AStarNode* n = node; n; n = n->parentNode) ++length;
    AStarPath path;
    path.reserve(length);
    for (const AStarNode* n = node; n; n = n->parentNode) path.push_back(n->nCellIndex);
    if (bGetPartPath) std::reverse(path.begin(), path.end());
    return path;
}

float AstarMgr::GetPathAllLenght(const std::vector<int>& aStarPath) const {
    const CellHandler& cells = CellHandler::Instance();
    float total = 0.0f;
    for (std::size_t i = 1; i < aStarPath.size(); ++i)
        total += Distance(cells.IndexToPos(aStarPath[i - 1]), cells.IndexToPos(aStarPath[i]));
    return total;
}

int AstarMgr::GetFirstInScreen(const std::vector<int>& aStarPath) const {
    const CellHandler& cells = CellHandler::Instance();
    const float w = static_cast<float>(Engine::Screen::width), h = static_cast<float>(Engine::Screen::height);
    for (std::size_t i = 0; i + 1 < aStarPath.size(); ++i) {
        const Vector3 p = cells.GridMapToScreen(cells.IndexToPos(aStarPath[i]));
        // The screen edges count as inside, except the one at y = 0.
        if (p.x >= 0.0f && p.x <= w && p.y > 0.0f && p.y <= h) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace Game::GridMapSystem

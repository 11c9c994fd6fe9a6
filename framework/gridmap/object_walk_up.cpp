/*
 * Brings a walker to an object by trying the free cells around it, nearest first, until one can be
 * walked to. AStarRun fills a heap of candidates on the object's ObjectWalkUp, and TryNext hands
 * the nearest one to the walker. The walker's move-start answer returns to OnMoveStart, which
 * reports success, tries the next cell, or reports failure when the heap is empty. A shared WalkUp
 * record ties these callbacks together.
 */
#include "framework/gridmap/object_walk_up.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "framework/gridmap/astar.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/player_move_controll.h"

namespace Game::GridMapSystem {

VELMORA_DEFINE_TYPE(ObjectWalkUp, "Game.GridMapSystem.ObjectWalkUp") {}

namespace {

using Engine::Ref;

// Held by the walker's callbacks through a shared_ptr, so it lives as long as one of them does.
// The Refs are looked up at each use because a walk lasts many frames and its objects may be
// destroyed meanwhile.
struct WalkUp {
    Ref<ObjectWalkUp> state;
    Ref<ObjectBase> object;
    Ref<PlayerMoveControll> walker;
    std::function<void(bool)> started;
    std::function<void()> finished;
};

void InstallFinish(const std::shared_ptr<WalkUp>& w);

// Tries the nearest remaining candidate; the walker's move-start answer decides what follows.
void TryNext(const std::shared_ptr<WalkUp>& w) {
    ObjectWalkUp* state = w->state.Get();
    PlayerMoveControll* walker = w->walker.Get();
    if (!state || !walker || !state->minOpenHeap) return;
    const GridGroupData::MinDistance* next = state->minOpenHeap->GetMinItem();
    if (!next) return;
    // Copied before the removal, because next points into the heap.
    state->minItem = *next;
    state->minOpenHeap->DeteleMinItem();
    CellHandler& cells = CellHandler::Instance();
    walker->AStarRun(cells.GridMapToWorld(cells.IndexToPos(state->minItem.nCellIndex)), false);
}

void OnMoveStart(const std::shared_ptr<WalkUp>& w, bool flag) {
    if (flag) {
        if (w->started) w->started(true);
        return;
    }
    ObjectWalkUp* state = w->state.Get();
    if (!state || !state->minOpenHeap) return;  // a later walk-up replaced this one
    if (state->minOpenHeap->GetLength() > 0) {
        // A failed walk has used up the start listener and dropped the finish callback, so both
        // are installed again before the next try. With three candidates that all fail, the heap
        // holds 2, 1 and then 0 at the three answers: two retries, then the failure below.
        InstallFinish(w);
        if (PlayerMoveControll* walker = w->walker.Get())
            walker->SetMoveOverEvent([w](bool ok) { OnMoveStart(w, ok); });
        TryNext(w);
        return;
    }
    // The heap goes before the script is told, so a new walk-up begun inside started keeps its own
    // heap.
    state->minOpenHeap.reset();
    if (w->started) w->started(false);
}

// Faces the object when the walk ends, then tells the script.
void InstallFinish(const std::shared_ptr<WalkUp>& w) {
    PlayerMoveControll* walker = w->walker.Get();
    if (!walker) return;
    walker->SetFinishWalk([w] {
        PlayerMoveControll* pm = w->walker.Get();
        ObjectBase* object = w->object.Get();
        if (pm && object) {
            // The group's position is preferred to the object's own, so a Resource object is faced
            // at its active layer.
            const GridGroupData* group = object->GetCurrentGridGroupData();
            const Engine::Vector3 to = (group ? group->GetTransform()->Position() : object->GetTransform()->Position()) - pm->GetTransform()->Position();
            if (Engine::Transform* model = pm->objPlayerTrans.Get(); model && to.SqrMagnitude() > 0)
                model->SetRotation(Engine::Quaternion::LookRotation(to, Engine::Vector3::Up()));
        }
        if (w->finished) w->finished();
    });
}

}  // namespace

void AStarRun(ObjectBase& object, Engine::SceneObject* walkerObject, std::function<void(bool)> fnStarMovetartListen,
              std::function<void()> OnFinishWalk) {
    PlayerMoveControll* walker = walkerObject ? walkerObject->GetComponent<PlayerMoveControll>() : nullptr;
    if (!walker) return;
    ObjectWalkUp* state = object.GetSceneObject()->GetComponent<ObjectWalkUp>();
    if (!state) state = object.GetSceneObject()->AddComponent<ObjectWalkUp>();
    state->targetObj = walkerObject;
    auto w = std::make_shared<WalkUp>(WalkUp{state, &object, walker, std::move(fnStarMovetartListen), std::move(OnFinishWalk)});
    walker->SetMoveOverEvent([w](bool ok) { OnMoveStart(w, ok); });
    InstallFinish(w);
    GridGroupData* group = object.GetCurrentGridGroupData();
    if (!group) {
        walker->DoMoveEvent(false);
        return;
    }
    state->minOpenHeap = group->GetNearCellIndex(CellHandler::Instance().WorldToGridMap(walkerObject->GetTransform()->Position()));
    // With no free cell the walker is made to answer false itself, so OnMoveStart finds the empty
    // heap and reports the failure as usual.
    if (state->minOpenHeap->GetLength() == 0) {
        walker->DoMoveEvent(false);
        return;
    }
    TryNext(w);
}

// Works on a local heap and leaves a walk-up in progress alone. It stops at the first path found;
// for an unreachable object it costs one path search per candidate.
bool CheckHaveAstarPathForObj(const ObjectBase& object, const Engine::Vector3& endWorldPos) {
    const GridGroupData* group = object.RootGroup();
    if (!group) return false;
    CellHandler& cells = CellHandler::Instance();
    const Engine::Vector3Int from = cells.WorldToGridMap(endWorldPos);
    auto heap = group->GetNearCellIndex(from);
    const int fromIndex = cells.PosToIndex(from.x, from.y);
    while (const GridGroupData::MinDistance* item = heap.GetMinItem()) {
        const int candidate = item->nCellIndex;
        heap.DeteleMinItem();
        const auto path = AstarMgr::Instance().GetAStarPathBetween2CellIndex(fromIndex, candidate, false);
        if (path && !path->empty()) return true;
    }
    return false;
}

}  // namespace Game::GridMapSystem

/*
 * Walks a character over the grid along an A* path. AStarRun finds the path and answers the start
 * listener; NextSegment then gives StartRun one stretch at a time, and Update moves the transform
 * each frame until timeOverListen asks for the next stretch. At the end Init resets the state, and
 * the finish callback and the role event follow. The start and finish callbacks serve one walk and
 * are moved out before being called. While bOperate is set by an attack or a pick, new walks and
 * new callbacks are ignored.
 */
#include "framework/gridmap/player_move_controll.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "framework/gridmap/astar.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/top_down_camera.h"

namespace Game::GridMapSystem {

VELMORA_DEFINE_TYPE(PlayerMoveControll, "Game.GridMapSystem.PlayerMoveControll") {
    type.Field("bRole", &PlayerMoveControll::bRole);
    type.Field("is2D", &PlayerMoveControll::is2D);
    type.Field("defaultSpeed", &PlayerMoveControll::defaultSpeed);
    type.Field("nAllFreeTime", &PlayerMoveControll::nAllFreeTime);
    type.Field("nTeleporting", &PlayerMoveControll::nTeleporting);
    type.Field("bCanRandomRun", &PlayerMoveControll::bCanRandomRun);
    type.Field("bMoveScreenMid", &PlayerMoveControll::bMoveScreenMid);
    type.Field("objPlayer", &PlayerMoveControll::objPlayer);
    type.Field("objPlayerTrans", &PlayerMoveControll::objPlayerTrans);
    type.Field("rotationTarget", &PlayerMoveControll::rotationTarget);
}

namespace {

constexpr float kArrival = 0.1f;
// Times the frame time this is the share of the remaining turn made in one frame: 0.4 for a frame
// of 0.02 s.
constexpr float kTurnRate = 20.0f;

TopDownCamera* MapCamera() {
    MapBase* map = GridMapManager::Instance().GetCurMap();
    return map ? dynamic_cast<TopDownCamera*>(map->mapCamera()) : nullptr;
}

}  // namespace

// The result is used as a factor, not as a number out of a hundred: 0.5 halves the speed. A
// missing function, an empty result or an error gives 1, the full speed.
float PlayerMoveControll::GetBagOverflowDownSpeedPercent() const {
    if (!BagOverflowDownSpeedPercent) return 1;
    try {
        const auto results = BagOverflowDownSpeedPercent.Call();
        return results.empty() ? 1.0f : results.front().As<float>();
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("PlayerMoveControll.BagOverflowDownSpeedPercent: ") + e.what());
        return 1;
    }
}

// Chains behind a callback already set, while SetFinishWalk replaces it.
void PlayerMoveControll::AddFinishWalk(std::function<void()> callback) {
    if (bOperate || !callback) return;
    if (!OnFinishWalk) {
        OnFinishWalk = std::move(callback);
        return;
    }
    OnFinishWalk = [first = std::move(OnFinishWalk), second = std::move(callback)] {
        first();
        second();
    };
}

void PlayerMoveControll::SetFinishWalk(std::function<void()> callback) {
    if (!bOperate) OnFinishWalk = std::move(callback);
}
void PlayerMoveControll::SetMoveOverEvent(std::function<void(bool)> callback) {
    if (!bOperate) aStarMoveStartListen = std::move(callback);
}
void PlayerMoveControll::SetEvent(std::function<void()> callback) {
    if (!bOperate) timeOverListen = std::move(callback);
}

// Frees the old cell first, so a role holds at most one. Init calls this when a walk starts and
// when it ends, so during the walk the block stays on the starting cell.
void PlayerMoveControll::SetPlayerBlock() {
    if (!bRole) return;
    ClearPlayerBlock();
    CellHandler& cells = CellHandler::Instance();
    nCurrentGirdIndex = cells.GetIndexByWorldPos(GetTransform()->Position());
    cells.SetCellBlock(nCurrentGirdIndex, true);
}

void PlayerMoveControll::ClearPlayerBlock() {
    if (nCurrentGirdIndex == -1) return;
    CellHandler::Instance().SetCellBlock(nCurrentGirdIndex, false);
    nCurrentGirdIndex = -1;
}

// Resets the walk but leaves OnFinishWalk and aStarMoveStartListen alone; AStarRun relies on this,
// since its callers set both beforehand. It also lifts bOperate.
void PlayerMoveControll::Init() {
    v3cEndPos = Engine::Vector3::Zero();
    v3cStartPos = GetTransform()->Position();
    SetPlayerBlock();
    bStartMove = false;
    nStartIndex = 0;
    listAStartPath.clear();
    timeOverListen = nullptr;
    bOperate = false;
}

void PlayerMoveControll::Start() {
    if (!objPlayerTrans && objPlayer) objPlayerTrans = objPlayer->GetTransform();
    Init();
    if (TopDownCamera* camera = MapCamera()) {
        // A Ref, because the camera may keep this callback longer than the walker lives.
        Engine::Ref<PlayerMoveControll> self(this);
        camera->AddCameraMoveEvent([self] {
            if (PlayerMoveControll* walker = self.Get()) walker->StartOutScreenMoveToMid();
        });
    }
    m_started = true;
}

// Without this the cell would stay blocked after the walker is gone.
void PlayerMoveControll::OnDestroy() { ClearPlayerBlock(); }

Engine::Animator* PlayerMoveControll::PlayerAnimator() const {
    Engine::SceneObject* player = objPlayer.Get();
    return player ? player->GetComponent<Engine::Animator>() : nullptr;
}

void PlayerMoveControll::PlayState(const char* state) {
    if (Engine::Animator* a = PlayerAnimator(); a && a->Controller()) a->Play(state);
}

bool PlayerMoveControll::GetWalk() const {
    Engine::Animator* a = PlayerAnimator();
    return a && a->Controller() && a->GetBool("isWalking");
}

void PlayerMoveControll::SetWalkState(bool flag) {
    if (Engine::Animator* a = PlayerAnimator(); a && a->Controller()) a->SetBool("isWalking", flag);
}

Engine::SceneObject* PlayerMoveControll::RoleRoot() const {
    Engine::SceneObject* player = objPlayer.Get();
    Engine::Transform* parent = player ? player->GetTransform()->Parent() : nullptr;
    Engine::Transform* grand = parent ? parent->Parent() : nullptr;
    return grand ? grand->GetSceneObject() : nullptr;
}

void PlayerMoveControll::SendRoleEvent(int id) const {
    if (!bRole) return;
    if (Engine::SceneObject* root = RoleRoot()) GridMapManager::Instance().SendEvent(id, std::string(root->GetName()), false);
}

void PlayerMoveControll::AStarRun(const Engine::Vector3& endWorldPos, bool bGetPartPath) {
    AStarRun(CellHandler::Instance().WorldToGridMap(endWorldPos), bGetPartPath);
}

// Replaces a walk in progress, starting from where the walker stands now. The speed factor is
// asked once here and holds for the whole walk. While bOperate is set nothing happens, and the
// start listener is neither called nor dropped.
void PlayerMoveControll::AStarRun(const Engine::Vector3Int& endGirdPos, bool bGetPartPath) {
    if (bOperate) return;
    if (!bGetPartPath) bOnMoveScreen = false;
    fSpeed = GetBagOverflowDownSpeedPercent() * defaultSpeed;
    Init();
    CellHandler& cells = CellHandler::Instance();
    const Engine::Vector3Int start = cells.WorldToGridMap(GetTransform()->Position());
    if (bRole && RoleRoot() && AStarHelp::Instance().BOnStuck(cells.PosToIndex(start.x, start.y))) SendRoleEvent(kRoleStuck);
    const auto path = AstarMgr::Instance().GetAStarPathBetween2GirdPos(start, endGirdPos, bGetPartPath);
    bool started = false;
    // The finish callback belongs to the walk that failed and must not fire for a later one.
    // Callers that retry have to set it again.
    if (!path || path->empty()) {
        OnFinishWalk = nullptr;
    } else {
        listAStartPath = AStarHelp::Instance().FilterAStarPath(*path);
        bStartMove = true;
        const float length = AstarMgr::Instance().GetPathAllLenght(listAStartPath);
        int first = AstarMgr::Instance().GetFirstInScreen(listAStartPath);
        // A long path with nothing of it in view is not walked; a shorter one starts at its start.
        if (first < 0) first = length > nTeleporting ? static_cast<int>(listAStartPath.size()) - 1 : 0;
        // NextSegment adds 1 before use. If point 3 is the first in view, the first stretch runs
        // from 3 to 4 and the walker appears at 3. For a path of 6 points that is too long and out
        // of view, 5 becomes 6, past the end, and the walk finishes at once.
        nStartIndex = first;
        NextSegment();
        started = true;
    }
    if (aStarMoveStartListen) {
        // Moved out before the call, because the listener may install a successor and start
        // another walk from inside, as the walk-up of an object does.
        auto listener = std::move(aStarMoveStartListen);
        aStarMoveStartListen = nullptr;
        listener(started);
    }
}

// Goes from point i - 1 to point i, or ends the walk when the path is used up or movement is
// forbidden. The target cell is checked again at each stretch, since it may have been blocked
// after the search. The finish callback runs for a walk cut short just as for one that arrived.
void PlayerMoveControll::NextSegment() {
    CellHandler& cells = CellHandler::Instance();
    const int i = ++nStartIndex;
    const bool inPath = i >= 0 && i < static_cast<int>(listAStartPath.size());
    bool forbadeHere = false;
    if (inPath && !cells.CheckCellCanUse(listAStartPath[static_cast<std::size_t>(i)])) {
        // Remembers whether the flag was raised here, so that only then it is lowered below. One
        // raised by Update for the camera stays up until Update lowers it.
        forbadeHere = !bForbiddenMove;
        bForbiddenMove = true;
    }
    if (inPath && !bForbiddenMove) {
        const auto at = [&](int k) { return cells.GridMapToWorld(cells.IndexToPos(listAStartPath[static_cast<std::size_t>(k)])); };
        StartRun(at(i), at(i - 1), [this] { NextSegment(); });
        return;
    }
    if (forbadeHere) bForbiddenMove = false;
    // Must come before the finish callback: that callback may start a new walk, which a later
    // reset would wipe out.
    Init();
    if (OnFinishWalk) {
        SetWalkState(false);
        auto finish = std::move(OnFinishWalk);
        OnFinishWalk = nullptr;
        finish();
    }
    SendRoleEvent(kWalkEnded);
}

// Gives the start answer without a walk. As in a failed AStarRun, false drops the finish callback
// first.
void PlayerMoveControll::DoMoveEvent(bool flag) {
    if (!flag) OnFinishWalk = nullptr;
    if (aStarMoveStartListen) {
        auto listener = std::move(aStarMoveStartListen);
        aStarMoveStartListen = nullptr;
        listener(flag);
    }
}

void PlayerMoveControll::StartRun(const Engine::Vector3& endV3cPos, const Engine::Vector3& startPos, std::function<void()> fnTimeOverListen) {
    // Played only when not yet walking, so the animation does not start over at each corner.
    if (!GetWalk()) PlayState("walk");
    SetWalkState(true);
    v3cStartPos = startPos;
    v3cEndPos = endV3cPos;
    bStartMove = true;
    if (bOperate) return;
    // The completion keeps its parts in members: a callback holding only `this` is stored in
    // place, so walking from corner to corner allocates nothing.
    m_segmentEnd = endV3cPos;
    m_segmentDone = std::move(fnTimeOverListen);
    timeOverListen = [this] {
        bStartMove = false;
        // Arrival counts from kArrival away, so the walker is set on the exact end here.
        GetTransform()->SetPosition(m_segmentEnd);
        if (m_segmentDone) {
            // Emptied before the call, because next usually leads back into StartRun, which stores
            // a new completion in the same member.
            auto next = std::move(m_segmentDone);
            m_segmentDone = nullptr;
            next();
        }
    };
}

void PlayerMoveControll::Update() {
    const float dt = Engine::Time::DeltaTime();
    if (bStartMove) {
        nAddFreeTime = 0;
        framSpeed = dt * fSpeed;
        // v3cStartPos is the walker's running position, not the fixed start of the stretch. At
        // speed 4 and a frame of 0.02 s the step is 0.08, so a distance of 1 becomes 0.92.
        const float d = Engine::Vector3::Distance(v3cStartPos, v3cEndPos);
        if (d < framSpeed) {
            v3cStartPos = v3cEndPos;
        } else {
            const Engine::Vector3 toward = v3cEndPos - v3cStartPos;
            v3cStartPos = v3cStartPos + toward * (framSpeed / d);
        }
        GetTransform()->SetPosition(v3cStartPos);
        // Arrival is judged on the distance before this step: the segment completes one frame
        // after the walker reached its end.
        if (d <= kArrival) {
            if (timeOverListen) {
                auto listener = timeOverListen;  // it may replace itself
                listener();
            }
        } else if (!is2D) {
            // Taken after the step, so it is zero when the step reached the end; the length test
            // then keeps the model's rotation.
            const Engine::Vector3 heading = v3cEndPos - v3cStartPos;
            if (Engine::Transform* model = objPlayerTrans.Get(); model && heading.SqrMagnitude() > 0)
                model->SetRotation(Engine::Quaternion::Slerp(model->Rotation(), Engine::Quaternion::LookRotation(heading, Engine::Vector3::Up()),
                                                             dt * kTurnRate));
        }
    } else if (bCanRandomRun) {
        // Counts standing time only, as each walking frame sets it back to 0.
        nAddFreeTime += dt;
        if (nAddFreeTime >= nAllFreeTime) {
            nAddFreeTime = 0;
            StartRandomRun();
        }
    }
    // Hold the walk back into view while the camera moves.
    TopDownCamera* camera = MapCamera();
    // bCameraMoveForb records that the flag was raised here. If something else had already
    // forbidden movement, it is not taken over and not lifted when the camera comes to rest.
    if (camera && camera->ChechCameraOnAnim() && bOnMoveScreen) {
        if (!bForbiddenMove) {
            bForbiddenMove = true;
            bCameraMoveForb = true;
        }
    } else if (bCameraMoveForb) {
        bForbiddenMove = false;
        bCameraMoveForb = false;
    }
}

void PlayerMoveControll::StartRandomRun() {
    CellHandler& cells = CellHandler::Instance();
    const int c = cells.GetIndexByWorldPos(GetTransform()->Position());
    const int r = cells.GetRandomFreeCellIndex(c);
    // The walker's own cell means there is nowhere to go; the next try comes after another full
    // nAllFreeTime.
    if (r == c) return;
    if (is2D) {
        if (Engine::Transform* target = rotationTarget.Get()) {
            const float rx = cells.GridMapToScreen(cells.IndexToPos(r)).x;
            const float cx = cells.GridMapToScreen(cells.IndexToPos(c)).x;
            // Compared in screen x: a target at 400 seen from 300 turns the figure half round,
            // while one at 200 or straight above leaves it unturned.
            target->SetLocalEulerAngles(rx > cx ? Engine::Vector3{0, 180, 0} : Engine::Vector3::Zero());
        }
    }
    AStarRun(cells.IndexToPos(r), false);
    if (!bOperate) {
        Engine::Ref<PlayerMoveControll> self(this);
        OnFinishWalk = [self] {
            if (PlayerMoveControll* w = self.Get()) w->SetWalkState(false);
        };
    }
}

void PlayerMoveControll::StartOutScreenMoveToMid() {
    if (!bStartMove && bMoveScreenMid) OutScreenMoveToMid();
}

void PlayerMoveControll::OutScreenMoveToMid() {
    CellHandler& cells = CellHandler::Instance();
    const Engine::Vector3 p = cells.GridMapToScreen(cells.WorldToGridMap(GetTransform()->Position()));
    const auto w = static_cast<float>(Engine::Screen::width), h = static_cast<float>(Engine::Screen::height);
    if (p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h) return;
    const Engine::Vector3 mid = cells.ScreenToWorld({static_cast<float>(Engine::Screen::width / 2), static_cast<float>(Engine::Screen::height / 2), 0});
    const int target = cells.GetRandomFreeCellIndex(cells.GetIndexByWorldPos(mid));
    // Passing true below keeps this flag, which AStarRun clears for other walks; Update needs it
    // to forbid movement while the camera is on its animation.
    bOnMoveScreen = true;
    // Set before AStarRun, which works out the walk's speed from it; the finish callback puts the
    // usual speed back.
    defaultSpeed = kBackIntoViewSpeed;
    AStarRun(cells.IndexToPos(target), true);
    if (bOperate) return;
    Engine::Ref<PlayerMoveControll> self(this);
    OnFinishWalk = [self] {
        if (PlayerMoveControll* walker = self.Get()) {
            walker->bOnMoveScreen = false;
            walker->defaultSpeed = kDefaultSpeed;
            walker->SetWalkState(false);
        }
    };
    aStarMoveStartListen = [self](bool flag) {
        if (PlayerMoveControll* walker = self.Get(); walker && !flag) walker->SetWalkState(false);
    };
}

void PlayerMoveControll::ClickScenceMove() { ClickScenceMove(nullptr, nullptr); }

// The callbacks go in before AStarRun because the start answer comes inside that call. A null
// argument leaves the callback set earlier in place.
void PlayerMoveControll::ClickScenceMove(std::function<void(bool)> moveStart, std::function<void()> finish) {
    if (!bOperate) {
        if (moveStart) aStarMoveStartListen = std::move(moveStart);
        if (finish) OnFinishWalk = std::move(finish);
    }
    // The pointer: the first finger, else the mouse.
    const auto& touches = Engine::Input::Touches();
    const Engine::Vector2 screen = touches.empty() ? Engine::Input::MousePosition() : touches.front().position;
    const Engine::Vector3 world = CellHandler::Instance().ScreenToWorld({screen.x, screen.y, 0});
    AStarRun(Engine::Vector3{world.x, 0, world.z}, false);
}

// A call with true needs a later one with false, or bOperate keeps refusing walks and callbacks
// until Init runs. 2D walkers ignore both calls.
void PlayerMoveControll::PlayAttack(bool flag) {
    if (is2D) return;
    if (flag) PlayState("attack");
    if (Engine::Animator* a = PlayerAnimator(); a && a->Controller()) a->SetBool("isAttacking", flag);
    bOperate = flag;
}

void PlayerMoveControll::PlayPick(bool flag) {
    if (is2D) return;
    if (flag) PlayState("pick");
    if (Engine::Animator* a = PlayerAnimator(); a && a->Controller()) a->SetBool("isPicking", flag);
    bOperate = flag;
    // Makes up for a return into view that was refused during the pick. It must follow the
    // clearing of bOperate, or AStarRun would refuse this one too.
    if (!flag && !bStartMove && bMoveScreenMid) OutScreenMoveToMid();
}

}  // namespace Game::GridMapSystem
